/*
 * Keeps the process-wide window handle and error handler, and turns exceptions thrown by work the
 * window system called in for into reports.
 */
#include "ui/Application.h"

#include "ui/Backend.h"

namespace vindra::ui {
namespace {
void* g_applicationHandle = nullptr;
ExceptionHandler g_exceptionHandler;
}  // namespace

void* ApplicationHandle() { return g_applicationHandle; }
void SetApplicationHandle(void* handle) { g_applicationHandle = handle; }

void SetExceptionHandler(ExceptionHandler handler) { g_exceptionHandler = std::move(handler); }

void HandleException(const std::exception& error) {
  // With neither a handler nor a backend the message is dropped, as CurrentBackend would throw
  // here.
  if (g_exceptionHandler) g_exceptionHandler(error.what());
  else if (HasBackend()) CurrentBackend().ShowErrorMessage(error.what());
}

void RunReportingFailure(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

}  // namespace vindra::ui
