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

std::vector<std::string> ReadIniSectionNames(std::string_view bytes) {
  std::vector<std::string> names;
  ForEachLine(bytes, [&](std::string_view raw) {
    std::string_view text;
    if (ClassifyLine(raw, text) == LineKind::Section) names.emplace_back(text);
  });
  return names;
}

// ---- Files as they lie on disk

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

std::u16string Utf16Units(std::string_view bytes, bool littleEndian) {
  std::u16string units(bytes.size() / 2, u'\0');  // an odd last byte is no character
  for (size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]), second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second);
  }
  return units;
}

// One line of the file: its text is [begin, end); the next line starts at `next`, which is
// `end` for a last line without a line end.
struct LineSpan {
  size_t begin, end, next;
};

// Keys written into the bytes of a file in ANSI or in UTF-8 with its mark.
class IniBytesEditor {
 public:
  IniBytesEditor(std::string bytes, bool utf8)
      : bytes_(std::move(bytes)), textStart_(utf8 ? kUtf8Mark.size() : 0), utf8_(utf8) {}

  void WriteValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::vector<LineSpan> lines = Lines();
    const std::string keyName = Trim(key);
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t lastSection = kNone, keyLine = kNone, insertAfter = kNone;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string_view text;
      switch (ClassifyLine(TextOf(lines[i]), text)) {
        case LineKind::Skip:
          break;
        case LineKind::Section:
          inside = SameText(Decoded(text), section);
          if (inside) {  // the last section of a name is the one written
            lastSection = insertAfter = i;
            keyLine = kNone;
          }
          break;
        case LineKind::Entry:
          if (!inside) break;
          insertAfter = i;
          // The first line of a key is the one a reader takes, so it is the one written.
          if (std::string_view k = IniLineKey(text);
              keyLine == kNone && !k.empty() && SameText(Decoded(TrimView(k)), keyName))
            keyLine = i;
          break;
      }
    }
    if (keyLine != kNone) {
      ReplaceValue(lines[keyLine], Trim(value));
    } else if (lastSection != kNone) {
      InsertLineAfter(lines[insertAfter], keyName + "=" + Trim(value), lines);
    } else {
      AppendSection(section, keyName + "=" + Trim(value), lines);
    }
  }

  std::string Take() { return std::move(bytes_); }

 private:
  std::vector<LineSpan> Lines() const {
    std::vector<LineSpan> lines;
    const size_t n = bytes_.size();
    for (size_t start = textStart_; start < n;) {
      size_t end = start;
      while (end < n && bytes_[end] != '\n' && bytes_[end] != '\r') ++end;
      size_t next = end;
      if (next < n) next += bytes_[next] == '\r' && next + 1 < n && bytes_[next + 1] == '\n' ? 2 : 1;
      lines.push_back({start, end, next});
      start = next;
    }
    return lines;
  }

  std::string_view TextOf(const LineSpan& line) const {
    return std::string_view(bytes_).substr(line.begin, line.end - line.begin);
  }
  std::string Decoded(std::string_view text) const { return utf8_ ? Utf8ToAnsi(text) : std::string(text); }
  std::string Encoded(std::string_view text) const { return utf8_ ? AnsiToUtf8(text) : std::string(text); }

  // The line end the file uses: that of its first line, CR LF when no line has one.
  std::string LineEnd(const std::vector<LineSpan>& lines) const {
    for (const LineSpan& line : lines)
      if (line.next > line.end) return bytes_.substr(line.end, line.next - line.end);
    return "\r\n";
  }

  // Everything after the "=" and the blanks that follow it becomes the value.
  void ReplaceValue(const LineSpan& line, std::string_view value) {
    size_t start = line.begin + TextOf(line).find('=') + 1;
    while (start < line.end && IsBlank(bytes_[start])) ++start;
    bytes_.replace(start, line.end - start, Encoded(value));
  }

  void InsertLineAfter(const LineSpan& line, std::string_view text, const std::vector<LineSpan>& lines) {
    const std::string eol = LineEnd(lines);
    const bool ended = line.next > line.end;
    bytes_.insert(line.next, ended ? Encoded(text) + eol : eol + Encoded(text));
  }

  void AppendSection(std::string_view section, std::string_view text, const std::vector<LineSpan>& lines) {
    const std::string eol = LineEnd(lines);
    if (!lines.empty()) {
      const LineSpan& last = lines.back();
      const bool ended = last.next > last.end;
      if (!ended) bytes_ += eol;
      // An empty line between the sections, ended as the last line is: a lone CR followed by
      // an LF would read as one line end.
      if (!TrimView(TextOf(last)).empty()) bytes_ += ended ? bytes_.substr(last.end, last.next - last.end) : eol;
    }
    std::string header(1, '[');  // built by appending: GCC 12 warns wrongly about "[" + text
    header.append(section).append(1, ']');
    bytes_ += Encoded(header) + eol + Encoded(text) + eol;
  }

  std::string bytes_;
  size_t textStart_;
  bool utf8_;
};

}  // namespace

IniEncoding DetectIniEncoding(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) return IniEncoding::Utf8;
  if (bytes.substr(0, kUtf16LEMark.size()) == kUtf16LEMark) return IniEncoding::Utf16LE;
  if (bytes.substr(0, kUtf16BEMark.size()) == kUtf16BEMark) return IniEncoding::Utf16BE;
  return IniEncoding::Ansi;
}

std::string IniFileText(std::string bytes) {
  const std::string_view view(bytes);
  switch (DetectIniEncoding(view)) {
    case IniEncoding::Utf8:
      return Utf8ToAnsi(view.substr(kUtf8Mark.size()));
    case IniEncoding::Utf16LE:
      return Utf16ToAnsi(Utf16Units(view.substr(kUtf16LEMark.size()), true));
    case IniEncoding::Utf16BE:
      return Utf16ToAnsi(Utf16Units(view.substr(kUtf16BEMark.size()), false));
    case IniEncoding::Ansi:
      break;
  }
  return bytes;
}

std::optional<std::string> WriteIniValues(std::string_view bytes, std::string_view section, const IniValues& values) {
  const IniEncoding encoding = DetectIniEncoding(bytes);
  if (encoding == IniEncoding::Utf16LE || encoding == IniEncoding::Utf16BE) return std::nullopt;
  IniBytesEditor editor{std::string(bytes), encoding == IniEncoding::Utf8};
  for (const auto& [key, value] : values) editor.WriteValue(section, key, value);
  return editor.Take();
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
