/*
 * Reads a language file as ini text and writes its strings into the message table and into the
 * components of forms. One shared state holds the file's name and, for as long as it is needed,
 * the parsed text. Setting the name parses the file and loads the messages; TranslateForm parses
 * it again if no text is held, applies the form's section and then drops the text. The name
 * survives that drop, which is what lets the next form read the file again.
 */
#include "support/uTranslatorWorks.h"

#include <cstdio>

#include "base/AnsiText.h"
#include "base/Files.h"
#include "base/IniText.h"
#include "base/Paths.h"
#include "support/uTranslatorStrings.h"

namespace vindra {
namespace {

// Created by the unit's initialisation, so it outlives the unit's finalisation.
struct LanguageState {
  std::string fileName;
  // LanguageFile() hands out a pointer into this value, so opening or closing the file ends the
  // life of that pointer.
  std::optional<IniText> file;
};

LanguageState& State() {
  static LanguageState state;
  return state;
}

// Message keys are four digits with leading zeros: entry 7 is looked up as "0007".
std::string MessageKey(int n) {
  char key[8];
  std::snprintf(key, sizeof key, "%04d", n);
  return key;
}

// The search goes on after the inserted text, so a replacement that contains the searched text
// cannot loop forever. The searched text must not be empty.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace

// Takes off the sign, then the base prefix, then reads digits: "$CC" gives 12 * 16 + 12 = 204 and
// "-0x10" gives -16. Letters are digits only after a prefix, so "1F" is refused.
std::optional<long long> ParseLngInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) negative = s[0] == '-', s.remove_prefix(1);
  int base = 10;
  if (!s.empty() && s[0] == '$') base = 16, s.remove_prefix(1);
  else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, s.remove_prefix(2);
  if (s.empty()) return std::nullopt;
  long long value = 0;
  for (char c : s) {
    int digit = c >= '0' && c <= '9' ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // Checked after each digit, so the value is at most 32 bits wide before the next
    // multiplication and cannot overflow. 4294967295 passes and 4294967296 does not; the sign is
    // applied later, so the limit is the same for negative numbers.
    if (value > 0xFFFFFFFFLL) return std::nullopt;
  }
  return negative ? -value : value;
}

void LoadLanguage() { SetLanguageFile(ChangeFileExt(OwnModulePath(), ".lng")); }

void SetLanguageFile(const std::string& fileName) {
  State().fileName = fileName;
  OpenLanguageFile();
}

// The old text is dropped before anything else, so a missing file or a failed read leaves none
// held rather than a stale one. Messages already in the table stay.
void OpenLanguageFile() {
  State().file.reset();
  if (State().fileName.empty() || !FileExists(State().fileName)) return;
  // A byte-order mark decides the encoding, as for the description file: without that, the
  // mark stood before the first section's "[" and hid the section.
  State().file = IniText::Parse(IniFileText(ReadWholeFile(State().fileName)));
  // Must follow the assignment above: LoadMessages calls back into this function when no file is
  // held, and the two would otherwise call each other without end.
  LoadMessages();
}

void LoadMessages() {
  // Opening already loads the messages, so the loop below then sets them a second time. That gives
  // the same result, because each value is decoded afresh from the file's raw text.
  if (!State().file) OpenLanguageFile();
  if (!State().file) return;
  const IniSection* messages = State().file->Find("Messages");
  for (int n = 1; n <= kMessageCount; ++n) {
    // An absent key keeps the text as it is: decoding a text that was decoded when it was
    // loaded would take off its quotes a second time.
    if (std::optional<std::string> value = messages ? LastValueOf(*messages, MessageKey(n)) : std::nullopt)
      MessageTable().Set(n, DecodeLngValue(*value));
  }
}

void CloseLanguageFile() { State().file.reset(); }

const std::string& LanguageFileName() { return State().fileName; }

const IniText* LanguageFile() { return State().file ? &*State().file : nullptr; }

std::string DecodeLngValue(std::string_view text) {
  std::string s(text);
  // A lone quote is both first and last character; it becomes the empty text, as there is no pair
  // to cut.
  if (!s.empty() && s.front() == '"' && s.back() == '"') s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
  ReplaceAll(s, "\\n", "\r\n");
  ReplaceAll(s, "\\t", "\t");
  return s;
}

unsigned char LanguageCharSet(const IniText& file) {
  const IniSection* common = file.Find("Common");
  std::optional<std::string> text = common ? LastValueOf(*common, "CharSet") : std::nullopt;
  std::optional<long long> value = text ? ParseLngInteger(*text) : std::nullopt;
  // The mask keeps the low byte also for larger and negative numbers: 0x1CC gives 0xCC and -1
  // gives 255.
  return static_cast<unsigned char>(value ? (*value & 0xFF) : 1);
}

// Searches from the end, so of several lines with the same key the last one wins. Form sections go
// the other way and use the first, through FirstValues. The extra 1 skips the separator after the
// key.
std::optional<std::string> LastValueOf(const IniSection& section, std::string_view key) {
  for (auto it = section.lines.rbegin(); it != section.lines.rend(); ++it) {
    std::string_view k = IniLineKey(*it);
    if (!k.empty() && SameText(k, key)) return it->substr(k.size() + 1);
  }
  return std::nullopt;
}

namespace uTranslatorWorks {
void Initialize() { State(); }
void Finalize() {
  CloseLanguageFile();
  State().fileName.clear();
}
}  // namespace uTranslatorWorks

}  // namespace vindra

// ---- Form translation

#include <unordered_map>

#include "base/CommaText.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"

namespace vindra {
namespace {

// Discards the parsed language file when the translation of a form ends, however it ends.
class LanguageFileRelease {
 public:
  LanguageFileRelease() = default;
  ~LanguageFileRelease() { CloseLanguageFile(); }
  LanguageFileRelease(const LanguageFileRelease&) = delete;
  LanguageFileRelease& operator=(const LanguageFileRelease&) = delete;
};

// The font is changed as a local object, so it takes effect on the control only through SetFont.
void SetCharSet(ui::Control& control, unsigned char charSet) {
  ui::Font font = control.GetFont();
  font.SetCharSet(charSet);
  control.SetFont(font);
}

// The value of the first line of each key in a section, found without a scan of the section
// for every line: keys compare without regard to case, so they are indexed upper-cased.
class FirstValues {
 public:
  explicit FirstValues(const IniSection& section) {
    values_.reserve(section.lines.size());
    for (const std::string& line : section.lines) {
      std::string_view key = IniLineKey(line);
      // try_emplace leaves an existing entry alone, which makes the first line of a key win. The
      // stored views point into the section's lines, so the section must outlive this object
      // unchanged.
      if (!key.empty()) values_.try_emplace(AnsiUpperCase(key), std::string_view(line).substr(key.size() + 1));
    }
  }
  std::string_view Of(std::string_view key) const {
    auto it = values_.find(AnsiUpperCase(key));
    return it == values_.end() ? std::string_view() : it->second;
  }

 private:
  std::unordered_map<std::string, std::string_view> values_;
};

// Replaces items by position until the control has no more; surplus values are ignored.
template <class SetItem>
void ReplaceItems(const std::string& value, SetItem setItem) {
  // With "Name,Code" and a control of one item, position 0 is set, position 1 is refused by the
  // setter and the loop ends.
  std::vector<std::string> items = SplitCommaText(value);
  for (size_t i = 0; i < items.size(); ++i)
    if (!setItem(static_cast<int>(i), std::move(items[i]))) return;
}

void ReplaceStringList(ui::Component& component, const std::string& value) {
  if (auto* memo = dynamic_cast<ui::RichEdit*>(&component)) {
    ReplaceItems(value, [&](int i, std::string s) { return memo->SetLine(i, std::move(s)); });
  } else if (auto* combo = dynamic_cast<ui::ComboBox*>(&component)) {
    // The selection is noted before the items are replaced and put back afterwards, so translating
    // the texts does not change which position is chosen.
    int selected = combo->ItemIndex();
    ReplaceItems(value, [&](int i, std::string s) { return combo->Items().Set(i, std::move(s)); });
    combo->SetItemIndex(selected);
  } else if (auto* list = dynamic_cast<ui::ListBox*>(&component)) {
    ReplaceItems(value, [&](int i, std::string s) { return list->Items().Set(i, std::move(s)); });
  }
}

}  // namespace

void TranslateProperty(ui::Component& component, std::string_view propertyName, const std::string& value) {
  // List views and status bars return from their own branch whatever the property name, so their
  // published properties are not reached from here.
  if (auto* listView = dynamic_cast<ui::ListView*>(&component)) {
    if (propertyName == "LVCOLUMNS")
      ReplaceItems(value, [&](int i, std::string s) { return listView->SetColumnCaption(i, std::move(s)); });
    return;
  }
  if (auto* statusBar = dynamic_cast<ui::StatusBar*>(&component)) {
    if (propertyName == "SBPANELS")
      ReplaceItems(value, [&](int i, std::string s) { return statusBar->SetPanelText(i, std::move(s)); });
    return;
  }
  std::vector<ui::Property> properties = component.Properties();
  const ui::Property* property = component.FindProperty(properties, propertyName);
  if (!property) return;
  if (property->type == ui::PropertyType::StringList) {
    ReplaceStringList(component, value);
  } else if (property->type == ui::PropertyType::String && property->set) {
    try {
      property->set(value);
    } catch (const std::exception&) {
      // A value the component refuses (a name already taken) leaves it as it was.
    }
  }
}

void TranslateForm(ui::Form* form, std::string_view sectionName) {
  if (!form) return;
  std::string section(sectionName.empty() ? std::string_view(form->Name()) : sectionName);
  if (section.empty()) return;
  if (!LanguageFile()) OpenLanguageFile();
  const IniText* file = LanguageFile();
  if (!file) return;
  // Declared only once a file is known to be held. From here on each way out discards the parsed
  // text, so neither the file pointer nor views into it may be kept beyond this function.
  LanguageFileRelease release;

  const unsigned char charSet = LanguageCharSet(*file);
  SetCharSet(*form, charSet);
  if (const IniSection* lines = file->Find(section)) {
    const FirstValues firstValues(*lines);
    for (const std::string& line : lines->lines) {
      std::string_view name = IniLineKey(line);
      if (name.empty()) continue;
      // "btnOk.Caption" sets Caption on the component btnOk; without a dot the property belongs to
      // the form itself. Only the first dot splits the name, and a component that is not found is
      // skipped.
      size_t dot = name.find('.');
      ui::Component* target = form;
      std::string_view property = name;
      if (dot != std::string_view::npos) {
        target = form->FindComponent(name.substr(0, dot));
        property = name.substr(dot + 1);
      }
      // The value comes from the index and not from this line: with "A.Caption=x" and later
      // "A.Caption=y", both lines assign x.
      if (target) TranslateProperty(*target, property, DecodeLngValue(firstValues.Of(name)));
    }
  }
  // Runs even when the file has no section for this form, since the character set is common to all
  // forms.
  for (ui::Control* child : form->Children()) SetCharSet(*child, charSet);
}

}  // namespace vindra
