/*
 * Splits text lines into keys and values and finds a line by key through a hash index of positions
 * in Lines. Find sees only what the last IndexKeys recorded, so IndexKeys must run again after
 * Lines changes.
 */
#include "description/Section.h"

#include "base/AnsiText.h"

namespace vindra {

const tLine* tSection::Find(std::string_view key) const {
  auto found = firstOfKey_.find(AnsiUpperCase(key));
  return found == firstOfKey_.end() ? nullptr : &Lines[found->second];
}

std::string tSection::Value(std::string_view key) const {
  const tLine* line = Find(key);
  return line ? line->Value : std::string();
}

tLine tSection::Key(std::string_view key) const {
  const tLine* line = Find(key);
  return line ? *line : tLine{};
}

void tSection::IndexKeys() {
  firstOfKey_.clear();
  // emplace keeps an existing entry, so of "A=1" and "a=2" the first stays.
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Lines[i].HasKey) firstOfKey_.emplace(AnsiUpperCase(Lines[i].Key), i);
}

tLine SplitLine(std::string text, int number) {
  tLine line;
  line.Number = number;
  // Later "=" signs stay in the value: "a=b=c" gives "a" and "b=c".
  if (size_t eq = text.find('='); eq != std::string::npos) {
    line.HasKey = true;
    line.Key = text.substr(0, eq);
    line.Value = text.substr(eq + 1);
  }
  line.Text = std::move(text);
  return line;
}

tSection SectionOfLines(std::string name, const TextList& lines) {
  tSection section;
  section.Name = std::move(name);
  section.Lines.reserve(lines.Count());
  for (const std::string& text : lines.Lines()) section.Lines.push_back(SplitLine(text));
  section.IndexKeys();
  return section;
}

}  // namespace vindra
