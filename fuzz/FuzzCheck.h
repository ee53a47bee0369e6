#pragma once
// What a fuzz target uses to state a property of the code it drives. A broken property is a
// finding just like a sanitizer report: it is printed and the process aborts, so libFuzzer
// saves the input and the replay driver names it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vindra::fuzz {

[[noreturn]] void PropertyFailed(const char* condition, const char* file, int line);

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vindra::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::vindra::fuzz::PropertyFailed(#condition, __FILE__, __LINE__))
