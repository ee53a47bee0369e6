// Description files: any bytes parse; reading one section alone agrees with the whole parse;
// writing a key changes one line or adds lines and nothing else, reads back as written and
// writing it again changes nothing.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "base/IniText.h"
#include "base/TextList.h"
#include "fuzz/FuzzCheck.h"

namespace vindra {
namespace {

bool SameSections(const IniText& a, const IniText& b) {
  if (a.Sections().size() != b.Sections().size()) return false;
  for (size_t i = 0; i < a.Sections().size(); ++i)
    if (a.Sections()[i].name != b.Sections()[i].name || a.Sections()[i].lines != b.Sections()[i].lines) return false;
  return true;
}

// What writing the key does to the parsed file: the first line of the key (the one readers
// take) in the last section of the name gets the value, with the key as the file spells it;
// else a line is added to the section, or the section to the file.
IniText Expected(const IniText& before, std::string_view sectionName, std::string_view key, std::string_view value) {
  std::vector<IniSection> sections = before.Sections();
  auto section = std::find_if(sections.rbegin(), sections.rend(),
                              [&](const IniSection& s) { return SameText(s.name, sectionName); });
  if (section == sections.rend()) {
    sections.push_back(IniSection{std::string(sectionName), {Trim(key) + "=" + Trim(value)}});
  } else {
    auto line = std::find_if(section->lines.begin(), section->lines.end(), [&](const std::string& l) {
      return !IniLineKey(l).empty() && SameText(IniLineKey(l), Trim(key));
    });
    if (line != section->lines.end())
      *line = std::string(IniLineKey(*line)) + "=" + Trim(value);
    else
      section->lines.push_back(Trim(key) + "=" + Trim(value));
  }
  std::string text;  // built back into a file, so that the comparison goes through one parser
  for (const IniSection& s : sections) {
    text += "[" + s.name + "]\n";
    for (const std::string& l : s.lines) text += l + "\n";
  }
  return IniText::Parse(text);
}

// The bytes of `before` that `after` does not share at its start and its end lie within one
// line: one line was changed, or lines were only added.
bool ChangedWithinOneLine(std::string_view before, std::string_view after) {
  size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  const std::string_view removed = before.substr(prefix, before.size() - prefix - suffix);
  return removed.find_first_of("\r\n") == std::string_view::npos;
}

// A value to write made of the input's last bytes: one line, as callers write. A "]" at
// its end after a key that begins with "[" would make the line read as a section, which the
// format cannot tell apart, so the value holds none.
std::string ValueFrom(std::string_view bytes) {
  std::string value;
  for (char c : bytes.substr(bytes.size() > 12 ? bytes.size() - 12 : 0))
    if (c != '\r' && c != '\n' && c != ']') value += c;
  return value;
}

// Section names compare without letter case, so ReadIniSection is asked each distinct
// name once; a handful is enough to cover the replacing of an earlier section.
void CheckSectionReads(std::string_view bytes, const IniText& ini) {
  std::vector<std::string> asked;
  for (const IniSection& s : ini.Sections()) {
    bool seen = false;
    for (const std::string& a : asked) seen = seen || SameText(a, s.name);
    if (seen) continue;
    if (asked.size() == 6) break;
    asked.push_back(s.name);
    FUZZ_CHECK(ReadIniSection(bytes, s.name) == ini.Find(s.name)->lines);
  }
  FUZZ_CHECK(ReadIniSection(bytes, "\x01no such section") == std::vector<std::string>{});
}

void CheckWriteValue(std::string_view bytes, std::string_view sectionName, std::string_view key, const std::string& value) {
  const IniEncoding encoding = DetectIniEncoding(bytes);
  const std::optional<std::string> written = WriteIniValues(bytes, sectionName, {{std::string(key), value}});
  if (encoding == IniEncoding::Utf16LE || encoding == IniEncoding::Utf16BE) {
    FUZZ_CHECK(!written);
    return;
  }
  FUZZ_CHECK(written.has_value());
  FUZZ_CHECK(ChangedWithinOneLine(bytes, *written));
  FUZZ_CHECK(WriteIniValues(*written, sectionName, {{std::string(key), value}}) == written);
  // Text in UTF-8 goes through the code page, where not every byte comes back as it was.
  if (encoding == IniEncoding::Ansi) {
    FUZZ_CHECK(SameSections(IniText::Parse(*written), Expected(IniText::Parse(bytes), sectionName, key, value)));
    // What was written is what a reader of the key gets back.
    FUZZ_CHECK(TextList(ReadIniSection(*written, sectionName)).Value(Trim(key)) == Trim(value));
  }
}

}  // namespace
}  // namespace vindra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  const std::string_view bytes = fuzz::AsText(data, size);
  const IniText ini = IniText::Parse(IniFileText(std::string(bytes)));
  CheckSectionReads(IniFileText(std::string(bytes)), ini);

  // Replace a key the file has, then add one to a new section.
  const std::string value = ValueFrom(bytes);
  for (auto s = ini.Sections().rbegin(); s != ini.Sections().rend(); ++s) {
    const IniSection& last = *ini.Find(s->name);
    auto keyed = std::find_if(last.lines.begin(), last.lines.end(),
                              [](const std::string& l) { return !IniLineKey(l).empty(); });
    if (keyed == last.lines.end()) continue;
    CheckWriteValue(bytes, last.name, IniLineKey(*keyed), value);
    break;
  }
  CheckWriteValue(bytes, "Fuzz\xD4\xE0\xE7\xE7", "Top", value);
  return 0;
}
