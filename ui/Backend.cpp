#include "ui/Backend.h"

#include "ui/Component.h"

namespace vindra::ui {
namespace {
Backend* g_backend = nullptr;
}

Backend& CurrentBackend() {
  if (!g_backend) throw UiError("No user-interface backend is installed");
  return *g_backend;
}

bool HasBackend() { return g_backend != nullptr; }
void SetBackend(Backend* backend) { g_backend = backend; }

ScopedBackend::ScopedBackend(Backend& backend) : previous_(g_backend) { g_backend = &backend; }
ScopedBackend::~ScopedBackend() { g_backend = previous_; }

}  // namespace vindra::ui
