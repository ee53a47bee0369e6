#pragma once
// The text of a failure caught by a catch-all handler, for the log.
#include <exception>
#include <string>

namespace vindra {

std::string FailureMessage(const std::exception_ptr& failure);
// The failure being handled; call it inside a catch block.
inline std::string CurrentFailureMessage() { return FailureMessage(std::current_exception()); }

}  // namespace vindra
