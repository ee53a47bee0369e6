#include "ui/Backend.h"

#include <atomic>

#include "ui/Component.h"

namespace vindra::ui {
namespace {
// Read by worker threads that post work to the user-interface thread.
std::atomic<Backend*> g_backend = nullptr;
}  // namespace

Backend& CurrentBackend() {
  Backend* backend = g_backend.load();
  if (!backend) throw UiError("No user-interface backend is installed");
  return *backend;
}

bool HasBackend() { return g_backend.load() != nullptr; }
void SetBackend(Backend* backend) { g_backend = backend; }

ScopedBackend::ScopedBackend(Backend& backend) : previous_(g_backend.load()) { g_backend = &backend; }
ScopedBackend::~ScopedBackend() { g_backend = previous_; }

}  // namespace vindra::ui
