#include "base/IniText.h"

#include "base/AnsiText.h"

namespace vindra {
namespace {

enum class LineKind { Skip, Section, Entry };

// Classifies one raw line; `out` receives the section name or the normalised entry line.
LineKind ClassifyLine(std::string_view raw, std::string_view& trimmed) {
  trimmed = TrimView(raw);
  if (trimmed.empty() || trimmed.front() == ';') return LineKind::Skip;
  if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
    trimmed = TrimView(trimmed.substr(1, trimmed.size() - 2));
    return LineKind::Section;
  }
  return LineKind::Entry;
}

std::string NormaliseEntry(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::string(line);
  std::string out(TrimView(line.substr(0, eq)));
  out += '=';
  out += TrimView(line.substr(eq + 1));
  return out;
}

}  // namespace

std::string_view IniLineKey(std::string_view line) {
  size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

IniText IniText::Parse(std::string_view bytes) {
  IniText ini;
  IniSection* current = nullptr;
  ForEachLine(bytes, [&](std::string_view raw) {
    std::string_view text;
    switch (ClassifyLine(raw, text)) {
      case LineKind::Skip:
        break;
      case LineKind::Section:
        ini.sections_.push_back(IniSection{std::string(text), {}});
        current = &ini.sections_.back();
        break;
      case LineKind::Entry:
        if (current) current->lines.push_back(NormaliseEntry(text));
        break;
    }
  });
  return ini;
}

const IniSection* IniText::Find(std::string_view name) const {
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it)
    if (SameText(it->name, name)) return &*it;
  return nullptr;
}

IniSection* IniText::FindMutable(std::string_view name) { return const_cast<IniSection*>(Find(name)); }

void IniText::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
  IniSection* target = FindMutable(section);
  if (!target) {
    sections_.push_back(IniSection{std::string(section), {}});
    target = &sections_.back();
  }
  std::string line = Trim(key) + "=" + Trim(value);
  for (auto it = target->lines.rbegin(); it != target->lines.rend(); ++it) {
    std::string_view k = IniLineKey(*it);
    if (!k.empty() && SameText(k, Trim(key))) {
      *it = std::move(line);
      return;
    }
  }
  target->lines.push_back(std::move(line));
}

std::string IniText::Serialize() const {
  std::string out;
  for (const IniSection& s : sections_) {
    out += '[';
    out += s.name;
    out += "]\r\n";
    for (const std::string& line : s.lines) {
      out += line;
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> ReadIniSection(std::string_view bytes, std::string_view section) {
  std::vector<std::string> lines;
  bool inside = false;
  ForEachLine(bytes, [&](std::string_view raw) {
    std::string_view text;
    switch (ClassifyLine(raw, text)) {
      case LineKind::Skip:
        break;
      case LineKind::Section:
        inside = SameText(text, section);
        if (inside) lines.clear();  // a later section of the same name replaces an earlier one
        break;
      case LineKind::Entry:
        if (inside) lines.push_back(NormaliseEntry(text));
        break;
    }
  });
  return lines;
}

IniLinePlaces LocateIniLines(std::string_view bytes) {
  IniLinePlaces places;
  int number = 0;
  ForEachLine(bytes, [&](std::string_view raw) {
    ++number;
    std::string_view text;
    switch (ClassifyLine(raw, text)) {
      case LineKind::Skip:
        break;
      case LineKind::Section:
        places.sections.push_back(IniSectionPlaces{number, {}});
        break;
      case LineKind::Entry:
        if (places.sections.empty()) places.beforeFirstSection.push_back(number);
        else places.sections.back().lines.push_back(number);
        break;
    }
  });
  return places;
}

}  // namespace vindra
