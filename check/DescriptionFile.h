#pragma once
// An INI file as the plug-in reads it (the plug-in's own reader, IniText), with the line of
// the file that each section and line came from.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "description/Section.h"

namespace vindra::check {

// The sections and lines are the description's own (description/Section.h).
using vindra::tLine;
using vindra::tSection;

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
