#pragma once
// An INI file as the plug-in reads it (the plug-in's own reader, IniText), with the line of
// the file that each section and line came from.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vindra::check {

struct tLine {
  std::string Text;  // the line as the plug-in keeps it: "key=value" trimmed, or the bare text
  std::string Key;   // empty for a line without "="
  std::string Value;
  bool HasKey = false;
  int Number = 0;  // 1-based line of the file
};

struct tSection {
  std::string Name;
  int Header = 0;  // the line "[Name]"
  std::vector<tLine> Lines;

  // The line a key lookup takes: the first whose key matches, letter case ignored; or null.
  const tLine* Find(std::string_view key) const;
  // The value a key lookup gives: that line's value, or the empty text.
  std::string Value(std::string_view key) const;

  // Indexes the keys once the lines are complete (large files are checked in linear time).
  void IndexKeys();

 private:
  std::unordered_map<std::string, size_t> firstOfKey_;  // upper-cased key -> line
};

class tIniFile {
 public:
  explicit tIniFile(std::string_view bytes);

  // Every section in file order, names given twice included.
  const std::vector<tSection>& Sections() const { return sections_; }
  // The section the plug-in reads under a name: the last of that name, letter case ignored.
  const tSection* Find(std::string_view name) const;
  // Lines of text before the first section, which no reader sees.
  const std::vector<int>& LinesBeforeFirstSection() const { return orphans_; }

 private:
  std::vector<tSection> sections_;
  std::unordered_map<std::string, size_t> lastOfName_;  // upper-cased name -> section
  std::vector<int> orphans_;
};

// The first line of `bytes` that is UTF-8 text with letters beyond ASCII, when the whole file
// is well-formed UTF-8 without a byte-order mark; 0 otherwise. The plug-in reads such a file in
// the ANSI code page, so its letters come out as pairs of other letters.
int FirstUtf8Line(std::string_view bytes);

}  // namespace vindra::check
