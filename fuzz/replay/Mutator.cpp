#include "fuzz/replay/Mutator.h"

namespace vindra::fuzz {
namespace {

constexpr size_t kRecent = 64;

// Bytes the parsers give a meaning to, and bytes at the edges of the blanks, the 7-bit range
// and the Cyrillic letters of code page 1251.
constexpr char kTellingBytes[] = "\0\x01\x1F \t\r\n\"'`,;=:?*-/\\{}[]()$_.0\x7F\x80\xA8\xB8\xC0\xDF\xE0\xFF";
constexpr size_t kTellingCount = sizeof kTellingBytes - 1;

}  // namespace

Mutator::Mutator(std::vector<std::string> seeds, std::uint64_t seed, size_t maxSize)
    : seeds_(std::move(seeds)), maxSize_(maxSize), random_(seed) {
  if (seeds_.empty()) seeds_.emplace_back();
}

char Mutator::SomeByte() {
  return Below(2) ? kTellingBytes[Below(kTellingCount)] : static_cast<char>(Below(256));
}

const std::string& Mutator::SomeSeed() {
  if (!recent_.empty() && Below(2)) return recent_[Below(recent_.size())];
  return seeds_[Below(seeds_.size())];
}

void Mutator::MutateOnce(std::string& s) {
  const size_t at = Below(s.size() + 1);
  switch (Below(8)) {
    case 0:  // flip a bit
      if (!s.empty()) s[Below(s.size())] ^= static_cast<char>(1u << Below(8));
      break;
    case 1:  // overwrite a byte
      if (!s.empty()) s[Below(s.size())] = SomeByte();
      break;
    case 2:  // insert a byte or a short run of one
      s.insert(at, 1 + Below(Below(2) ? 1 : 16), SomeByte());
      break;
    case 3:  // delete a range
      s.erase(at, 1 + Below(16));
      break;
    case 4: {  // repeat a piece in place: nesting, long lists, long names
      const size_t length = 1 + Below(32);
      std::string piece = s.substr(at, length);
      for (size_t n = 1 + Below(8); n > 0; --n) s.insert(at, piece);
      break;
    }
    case 5: {  // splice: this input's start with another one's end
      const std::string& other = SomeSeed();
      s = s.substr(0, at) + other.substr(Below(other.size() + 1));
      break;
    }
    case 6: {  // insert a piece of another input
      const std::string& other = SomeSeed();
      const size_t from = Below(other.size() + 1);
      s.insert(at, other.substr(from, 1 + Below(64)));
      break;
    }
    default:  // cut the end off
      s.resize(at);
      break;
  }
}

std::string Mutator::Next() {
  std::string s = SomeSeed();
  for (size_t n = 1 + Below(4); n > 0; --n) MutateOnce(s);
  if (s.size() > maxSize_) s.resize(maxSize_);
  if (recent_.size() < kRecent) recent_.push_back(s);
  else recent_[nextRecent_++ % kRecent] = s;
  return s;
}

}  // namespace vindra::fuzz
