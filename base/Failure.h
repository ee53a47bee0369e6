#pragma once
// The text of a failure caught by a catch-all handler, for the log; and the one way to drop a
// failure on purpose.
#include <exception>
#include <string>
#include <string_view>

namespace vindra {

std::string FailureMessage(const std::exception_ptr& failure);
// The failure being handled; call it inside a catch block.
inline std::string CurrentFailureMessage() { return FailureMessage(std::current_exception()); }

// Inside a catch block where a failure must go no further (drawing, tearing down, the last
// frame of a thread): hands "<where> failed: <message>" to the sink the process installed
// (the plug-in's log), so that no failure vanishes unseen. Safe from any thread; never throws.
void ReportDroppedFailure(std::string_view where) noexcept;

// The sink of dropped failures; null (the default) drops them. Called from any thread.
using tDroppedFailureSink = void (*)(const std::string& text);
void SetDroppedFailureSink(tDroppedFailureSink sink) noexcept;

}  // namespace vindra
