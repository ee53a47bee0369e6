#pragma once
// INI-style text as the system's description and language files use it:
//  - lines end in CR LF, LF or CR; each line is trimmed of bytes 0..32 at both ends;
//  - empty lines and lines beginning with ";" are skipped;
//  - "[name]" opens a section (the name trimmed); lines before the first section are ignored;
//  - in a line holding "=", the parts before and after the first "=" are trimmed and kept as
//    "key=value"; a line without "=" is kept as it is and never matches a key;
//  - section names compare without regard to case; of a name given twice the last section counts.
// Bytes are taken as they are: a zero byte or other non-text byte is an ordinary character.
// A file that begins with a byte-order mark is text in that encoding: IniFileText turns it into
// the ANSI text the readers below take.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

 private:
  std::vector<IniSection> sections_;
};

// The lines of one section (the last of that name) in file order, without parsing the rest
// of the file into sections. Empty when the section is missing.
std::vector<std::string> ReadIniSection(std::string_view bytes, std::string_view section);

// The names of all sections in file order, as they are spelt, names given twice included.
std::vector<std::string> ReadIniSectionNames(std::string_view bytes);

// ---- Files as they lie on disk

// The encoding a file's byte-order mark names; Ansi when it has none.
enum class IniEncoding { Ansi, Utf8, Utf16LE, Utf16BE };
IniEncoding DetectIniEncoding(std::string_view bytes);

// The file's text in the ANSI code page, without its mark: a UTF-8 or UTF-16 file is converted
// (a character the code page lacks becomes "?"), a file without a mark is taken as it is.
std::string IniFileText(std::string bytes);

using IniValues = std::vector<std::pair<std::string, std::string>>;

// The file's bytes with `values` written into `section` (the last section of that name), each
// key one line and its value one line:
//  - the first line of a key in the section, the one every reader takes, gets the new value;
//    the key as the file spells it, the "=" and the blanks after it stay;
//  - a key the section lacks is a new line after the section's last key line (or its header);
//  - a missing section is appended at the end of the file, after an empty line.
// Every other byte stays as it was: comments, blank lines, lines before the first section,
// line ends and the mark. New lines end as the file's first line does (CR LF in an empty
// file). A UTF-8 file gets its new text in UTF-8. nullopt for a UTF-16 file: its text could
// only be written back by converting every line, so it is not written at all.
std::optional<std::string> WriteIniValues(std::string_view bytes, std::string_view section, const IniValues& values);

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
