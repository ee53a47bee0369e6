/*
 * Finds and edits name=value lines by scanning them in order. Value and SetValue both go through
 * IndexOfName, so they act on the first match and leave later duplicates alone. Nothing is cached,
 * so lines changed through Lines() are seen by the next lookup.
 */
#include "base/TextList.h"

#include "base/AnsiText.h"
#include "base/CommaText.h"

namespace vindra {

std::string TextList::NameAt(size_t i) const {
  size_t eq = lines_[i].find('=');
  return eq == std::string::npos ? std::string() : lines_[i].substr(0, eq);
}

std::string TextList::ValueAt(size_t i) const {
  size_t eq = lines_[i].find('=');
  // Only the first "=" splits: "a=b=c" gives the value "b=c".
  return eq == std::string::npos ? std::string() : lines_[i].substr(eq + 1);
}

int TextList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    size_t eq = lines_[i].find('=');
    if (eq != std::string::npos && SameText(std::string_view(lines_[i]).substr(0, eq), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TextList::Value(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueAt(static_cast<size_t>(i));
}

void TextList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) lines_.erase(lines_.begin() + i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  // Replacing keeps the line's position but writes the name in the caller's letter case.
  if (i >= 0)
    lines_[static_cast<size_t>(i)] = std::move(line);
  else
    lines_.push_back(std::move(line));
}

std::string TextList::CommaText() const { return JoinCommaText(lines_); }

void TextList::SetCommaText(std::string_view text) { lines_ = SplitCommaText(text); }

}  // namespace vindra
