// Description files: any bytes parse; the file written back parses to the same sections and
// lines; reading one section alone agrees with the whole parse; a written value reads back.
#include <algorithm>
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "base/IniText.h"
#include "fuzz/FuzzCheck.h"

namespace vindra {
namespace {

bool SameSections(const IniText& a, const IniText& b) {
  if (a.Sections().size() != b.Sections().size()) return false;
  for (size_t i = 0; i < a.Sections().size(); ++i)
    if (a.Sections()[i].name != b.Sections()[i].name || a.Sections()[i].lines != b.Sections()[i].lines) return false;
  return true;
}

// The value of the last line of `key`, as the readers of the file take it.
const std::string* LastLineOf(const IniSection& section, std::string_view key) {
  for (auto it = section.lines.rbegin(); it != section.lines.rend(); ++it) {
    std::string_view k = IniLineKey(*it);
    if (!k.empty() && SameText(k, key)) return &*it;
  }
  return nullptr;
}

// A value for WriteValue made of the input's last bytes: one line, as callers write. A "]" at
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

void CheckWriteValue(IniText ini, std::string_view sectionName, std::string_view key, const std::string& value) {
  ini.WriteValue(sectionName, key, value);
  const std::string expected = Trim(key) + "=" + Trim(value);
  const IniSection* section = ini.Find(sectionName);
  FUZZ_CHECK(section != nullptr);
  const std::string* line = LastLineOf(*section, Trim(key));
  FUZZ_CHECK(line && *line == expected);

  // The value survives the file being written and read again.
  const std::string written = ini.Serialize();
  const IniText reread = IniText::Parse(written);
  FUZZ_CHECK(SameSections(ini, reread));
  const IniSection alone{std::string(sectionName), ReadIniSection(written, sectionName)};
  line = LastLineOf(alone, Trim(key));
  FUZZ_CHECK(line && *line == expected);
}

}  // namespace
}  // namespace vindra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  const std::string_view bytes = fuzz::AsText(data, size);
  const IniText ini = IniText::Parse(bytes);

  const IniText again = IniText::Parse(ini.Serialize());
  FUZZ_CHECK(SameSections(ini, again));
  FUZZ_CHECK(again.Serialize() == ini.Serialize());
  CheckSectionReads(bytes, ini);

  // Replace a key the file has, then add one to a new section.
  const std::string value = ValueFrom(bytes);
  for (auto s = ini.Sections().rbegin(); s != ini.Sections().rend(); ++s) {
    const IniSection& last = *ini.Find(s->name);
    auto keyed = std::find_if(last.lines.begin(), last.lines.end(),
                              [](const std::string& l) { return !IniLineKey(l).empty(); });
    if (keyed == last.lines.end()) continue;
    CheckWriteValue(ini, last.name, IniLineKey(*keyed), value);
    break;
  }
  CheckWriteValue(ini, "Fuzz\xD4\xE0\xE7\xE7", "Top", value);
  return 0;
}
