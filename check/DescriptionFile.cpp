#include "check/DescriptionFile.h"

#include <stdexcept>

#include "base/AnsiText.h"
#include "base/IniText.h"

namespace vindra::check {

tIniFile::tIniFile(std::string_view bytes) {
  const IniText ini = IniText::Parse(bytes);
  IniLinePlaces places = LocateIniLines(bytes);
  // Both walk the same lines with the same rules; anything else is a fault of the reader.
  if (places.sections.size() != ini.Sections().size()) throw std::logic_error("the INI reader lost a section");
  orphans_ = std::move(places.beforeFirstSection);
  for (size_t s = 0; s < ini.Sections().size(); ++s) {
    const IniSection& read = ini.Sections()[s];
    const IniSectionPlaces& where = places.sections[s];
    if (where.lines.size() != read.lines.size()) throw std::logic_error("the INI reader lost a line");
    tSection section;
    section.Name = read.name;
    section.Header = where.header;
    for (size_t i = 0; i < read.lines.size(); ++i) section.Lines.push_back(SplitLine(read.lines[i], where.lines[i]));
    section.IndexKeys();
    lastOfName_[AnsiUpperCase(section.Name)] = sections_.size();
    sections_.push_back(std::move(section));
  }
}

const tSection* tIniFile::Find(std::string_view name) const {
  auto found = lastOfName_.find(AnsiUpperCase(name));
  return found == lastOfName_.end() ? nullptr : &sections_[found->second];
}

namespace {

// The length of the UTF-8 sequence at `i` (2 to 4), or 0 when the bytes there are not one.
size_t Utf8SequenceAt(std::string_view bytes, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
  if (lead >= 0xF5 || length == 0 || i + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

int FirstUtf8Line(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return 0;
  int line = 1;
  int first = 0;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      // CR LF, LF and a lone CR end a line, as the reader counts them.
      if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceAt(bytes, i);
    if (length == 0) return 0;
    if (first == 0) first = line;
    i += length;
  }
  return first;
}

}  // namespace vindra::check
