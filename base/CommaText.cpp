#include "base/CommaText.h"

namespace vindra {
namespace {

constexpr char kQuote = '"';
constexpr char kDelimiter = ',';

// A text ends at its first zero byte, as the system's texts always have.
bool AtEnd(std::string_view s, size_t p) { return p >= s.size() || s[p] == '\0'; }
bool IsSkippable(char c) { return c >= 1 && static_cast<unsigned char>(c) <= 32; }

// Reads a quoted item starting at the quote at `p`; leaves `p` after the closing quote
// (or at the end when the quote is never closed).
std::string ReadQuoted(std::string_view s, size_t& p) {
  std::string item;
  ++p;
  while (!AtEnd(s, p)) {
    if (s[p] == kQuote) {
      if (p + 1 < s.size() && s[p + 1] == kQuote) {
        item += kQuote;
        p += 2;
        continue;
      }
      ++p;
      return item;
    }
    item += s[p++];
  }
  return item;
}

bool NeedsQuotes(std::string_view item) {
  for (char c : item)
    if (static_cast<unsigned char>(c) <= 32 || c == kQuote || c == kDelimiter) return true;
  return false;
}

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view s) {
  std::vector<std::string> items;
  size_t p = 0;
  while (!AtEnd(s, p) && IsSkippable(s[p])) ++p;
  while (!AtEnd(s, p)) {
    if (s[p] == kQuote) {
      items.push_back(ReadQuoted(s, p));
    } else {
      size_t start = p;
      while (!AtEnd(s, p) && static_cast<unsigned char>(s[p]) > 32 && s[p] != kDelimiter) ++p;
      items.emplace_back(s.substr(start, p - start));
    }
    while (!AtEnd(s, p) && IsSkippable(s[p])) ++p;
    if (!AtEnd(s, p) && s[p] == kDelimiter) {
      if (AtEnd(s, p + 1)) items.emplace_back();
      do ++p;
      while (!AtEnd(s, p) && IsSkippable(s[p]));
    }
  }
  return items;
}

std::string JoinCommaText(const std::vector<std::string>& items) {
  if (items.size() == 1 && items[0].empty()) return std::string(2, kQuote);
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += kDelimiter;
    const std::string& item = items[i];
    if (!NeedsQuotes(item)) {
      out += item;
      continue;
    }
    out += kQuote;
    for (char c : item) {
      if (c == kQuote) out += kQuote;
      out += c;
    }
    out += kQuote;
  }
  return out;
}

}  // namespace vindra
