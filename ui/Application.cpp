#include "ui/Application.h"

namespace vindra::ui {
namespace {
void* g_applicationHandle = nullptr;
}

void* ApplicationHandle() { return g_applicationHandle; }
void SetApplicationHandle(void* handle) { g_applicationHandle = handle; }

}  // namespace vindra::ui
