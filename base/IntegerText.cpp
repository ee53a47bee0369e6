/*
 * Turns text into an int through std::from_chars, accepting it only when nothing but surrounding
 * blanks is left over.
 */
#include "base/IntegerText.h"

#include <charconv>

#include "base/AnsiText.h"

namespace vindra {

std::optional<int> ReadInteger(std::string_view text) {
  text = TrimView(text);
  // std::from_chars accepts a minus sign but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vindra
