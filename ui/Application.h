#pragma once
// The application window that the plug-in's top-level windows belong to: the host's window
// once PluginInit has adopted it.
#include <exception>
#include <functional>
#include <string>

namespace vindra::ui {

void* ApplicationHandle();
void SetApplicationHandle(void* handle);

// A failure inside an event handler, caught where the window system called in, is reported
// here: to the handler set, or else with the backend's standard error message.
using ExceptionHandler = std::function<void(const std::string& message)>;
void SetExceptionHandler(ExceptionHandler handler);
void HandleException(const std::exception& error);
// Runs work that the window system called in for (posted work, a timer's tick): a failure
// goes to HandleException and no further.
void RunReportingFailure(const std::function<void()>& work);

}  // namespace vindra::ui
