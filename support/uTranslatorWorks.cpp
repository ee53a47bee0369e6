#include "support/uTranslatorWorks.h"

#include <cstdio>

#include "base/AnsiText.h"
#include "base/Files.h"
#include "base/Paths.h"
#include "support/uTranslatorStrings.h"

namespace vindra {
namespace {

// Created by the unit's initialisation, so it outlives the unit's finalisation.
struct LanguageState {
  std::string fileName;
  std::optional<IniText> file;
};

LanguageState& State() {
  static LanguageState state;
  return state;
}

std::string MessageKey(int n) {
  char key[8];
  std::snprintf(key, sizeof key, "%04d", n);
  return key;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// A whole text as a signed 32-bit integer: decimal, or hexadecimal after "0x"/"$".
std::optional<long long> ParseInteger(std::string_view s) {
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
    if (value > 0xFFFFFFFFLL) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

void LoadLanguage() { SetLanguageFile(ChangeFileExt(OwnModulePath(), ".lng")); }

void SetLanguageFile(const std::string& fileName) {
  State().fileName = fileName;
  OpenLanguageFile();
}

void OpenLanguageFile() {
  State().file.reset();
  if (State().fileName.empty() || !FileExists(State().fileName)) return;
  State().file = IniText::Parse(ReadWholeFile(State().fileName));
  LoadMessages();
}

void LoadMessages() {
  if (!State().file) OpenLanguageFile();
  if (!State().file) return;
  const IniSection* messages = State().file->Find("Messages");
  for (int n = 1; n <= kMessageCount; ++n) {
    std::optional<std::string> value = messages ? LastValueOf(*messages, MessageKey(n)) : std::nullopt;
    MessageTable().Set(n, DecodeLngValue(value ? *value : MessageTable()[n]));
  }
}

void CloseLanguageFile() { State().file.reset(); }

const std::string& LanguageFileName() { return State().fileName; }

const IniText* LanguageFile() { return State().file ? &*State().file : nullptr; }

std::string DecodeLngValue(std::string_view text) {
  std::string s(text);
  if (!s.empty() && s.front() == '"' && s.back() == '"') s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
  ReplaceAll(s, "\\n", "\r\n");
  ReplaceAll(s, "\\t", "\t");
  return s;
}

unsigned char LanguageCharSet(const IniText& file) {
  const IniSection* common = file.Find("Common");
  std::optional<std::string> text = common ? LastValueOf(*common, "CharSet") : std::nullopt;
  std::optional<long long> value = text ? ParseInteger(*text) : std::nullopt;
  return static_cast<unsigned char>(value ? (*value & 0xFF) : 1);
}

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
