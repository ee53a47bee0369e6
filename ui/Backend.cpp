#include "ui/Backend.h"

#include <atomic>
#include <mutex>

#include "ui/Component.h"

namespace vindra::ui {
namespace {
// Read by worker threads that post work to the user-interface thread.
std::atomic<Backend*> g_backend = nullptr;
// Held while work is posted and while a backend is installed or uninstalled, so a worker
// never posts into a backend that is going away.
std::mutex& PostLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

Backend& CurrentBackend() {
  Backend* backend = g_backend.load();
  if (!backend) throw UiError("No user-interface backend is installed");
  return *backend;
}

bool HasBackend() { return g_backend.load() != nullptr; }
void SetBackend(Backend* backend) {
  std::lock_guard lock(PostLock());
  g_backend = backend;
}

bool PostToBackend(std::function<void()> work) {
  std::lock_guard lock(PostLock());
  Backend* backend = g_backend.load();
  if (!backend) return false;
  backend->Post(std::move(work));
  return true;
}

ScopedBackend::ScopedBackend(Backend& backend) : previous_(g_backend.load()) { SetBackend(&backend); }
ScopedBackend::~ScopedBackend() { SetBackend(previous_); }

}  // namespace vindra::ui
