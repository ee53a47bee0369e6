#pragma once
// An ordered list of text lines read as name-value pairs: a line's name is the text before
// its first "=", its value the rest. Name lookups ignore letter case and take the first match;
// a missing name reads as the empty text; setting a name to an empty value removes its line.
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

class TextList {
 public:
  TextList() = default;
  explicit TextList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<std::string>& Lines() { return lines_; }
  size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }

  // Name and value of line i; a line without "=" has an empty name.
  std::string NameAt(size_t i) const;
  std::string ValueAt(size_t i) const;

  // Index of the first line whose name matches, or -1.
  int IndexOfName(std::string_view name) const;
  std::string Value(std::string_view name) const;
  void SetValue(std::string_view name, std::string_view value);

  std::string CommaText() const;
  void SetCommaText(std::string_view text);

 private:
  std::vector<std::string> lines_;
};

}  // namespace vindra
