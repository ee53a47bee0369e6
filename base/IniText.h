#pragma once
// INI-style text as the system's description and language files use it:
//  - lines end in CR LF, LF or CR; each line is trimmed of bytes 0..32 at both ends;
//  - empty lines and lines beginning with ";" are skipped;
//  - "[name]" opens a section (the name trimmed); lines before the first section are ignored;
//  - in a line holding "=", the parts before and after the first "=" are trimmed and kept as
//    "key=value"; a line without "=" is kept as it is and never matches a key;
//  - section names compare without regard to case; of a name given twice the last section counts.
// Bytes are taken as they are: a zero byte or other non-text byte is an ordinary character.
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

struct IniSection {
  std::string name;
  std::vector<std::string> lines;  // normalised as above, in file order
};

class IniText {
 public:
  static IniText Parse(std::string_view bytes);

  const std::vector<IniSection>& Sections() const { return sections_; }
  // The last section of that name, or null.
  const IniSection* Find(std::string_view name) const;

  // Replaces the line of `key` in the section (its last line of that key) or appends one;
  // a missing section is appended at the end.
  void WriteValue(std::string_view section, std::string_view key, std::string_view value);

  // The file written back whole: each section as "[name]", its lines and one empty line.
  std::string Serialize() const;

 private:
  IniSection* FindMutable(std::string_view name);
  std::vector<IniSection> sections_;
};

// The lines of one section (the last of that name) in file order, without parsing the rest
// of the file into sections. Empty when the section is missing.
std::vector<std::string> ReadIniSection(std::string_view bytes, std::string_view section);

// Calls `onLine` for every line of `bytes` (CR LF, LF or CR ends a line).
template <class F>
void ForEachLine(std::string_view bytes, F&& onLine) {
  size_t start = 0;
  const size_t n = bytes.size();
  while (start < n) {
    size_t end = start;
    while (end < n && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    onLine(bytes.substr(start, end - start));
    if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

// The key of a normalised line, or an empty view when it has no "=".
std::string_view IniLineKey(std::string_view line);

// Where the lines that Parse keeps stand in the file, for tools that point at them: 1-based
// line numbers, counted as ForEachLine ends lines.
struct IniSectionPlaces {
  int header = 0;          // the line "[name]"
  std::vector<int> lines;  // one per line of the section, in the order of IniSection::lines
};
struct IniLinePlaces {
  std::vector<int> beforeFirstSection;    // text lines that no reader sees
  std::vector<IniSectionPlaces> sections;  // one per section, in the order of Sections()
};
IniLinePlaces LocateIniLines(std::string_view bytes);

}  // namespace vindra
