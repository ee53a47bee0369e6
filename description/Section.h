#pragma once
// A section of the description file as the plug-in reads it: its lines in order, each with the
// key and value it holds and the line of the file it came from. The checker's sections carry
// their file lines; a topic's, read through the engine, carry none (0).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/TextList.h"

namespace vindra {

struct tLine {
  std::string Text;  // the line as the plug-in keeps it: "key=value" trimmed, or the bare text
  std::string Key;   // empty for a line without "="
  std::string Value;
  bool HasKey = false;
  int Number = 0;  // 1-based line of the file; 0 when not known (and for a key that is missing)
};

struct tSection {
  std::string Name;
  int Header = 0;  // the line "[Name]"
  std::vector<tLine> Lines;

  // The line a key lookup takes: the first whose key matches, letter case ignored; or null.
  const tLine* Find(std::string_view key) const;
  // The value a key lookup gives: that line's value, or the empty text.
  std::string Value(std::string_view key) const;
  // That line, or an empty line without a key (HasKey false) when the section has none.
  tLine Key(std::string_view key) const;

  // Indexes the keys once the lines are complete (large files are checked in linear time).
  void IndexKeys();

 private:
  std::unordered_map<std::string, size_t> firstOfKey_;  // upper-cased key -> line
};

// A line of text split at its first "=".
tLine SplitLine(std::string text, int number = 0);

// A section made of name-value lines with no file lines to them (as the engine reads one).
tSection SectionOfLines(std::string name, const TextList& lines);

}  // namespace vindra
