#pragma once
// The language file beside the plug-in: it replaces entries of the message table, the texts of
// the translated forms and the character set of their fonts. Without it nothing changes.
#include <optional>
#include <string>
#include <string_view>

#include "base/IniText.h"

namespace vindra {

// Called by PluginInit: the language file is the plug-in's own path with the extension ".lng".
void LoadLanguage();
void SetLanguageFile(const std::string& fileName);
// Discards the parsed file; parses it again when it exists and reloads the messages.
// A file that exists but cannot be read raises FileError.
void OpenLanguageFile();
void LoadMessages();
void CloseLanguageFile();

const std::string& LanguageFileName();
// The parsed language file, or null when none is held.
const IniText* LanguageFile();

// Removes one pair of surrounding double quotes, then turns \n into CR LF and \t into a tab.
std::string DecodeLngValue(std::string_view text);

// The "CharSet" value of "Common": decimal, or hexadecimal after "0x" or "$"; 1 when missing
// or not a number; only the low 8 bits count.
unsigned char LanguageCharSet(const IniText& file);

// The value of the last line of `key` in `section`; nullopt when the key is absent.
std::optional<std::string> LastValueOf(const IniSection& section, std::string_view key);

namespace uTranslatorWorks {
void Initialize();
void Finalize();
}  // namespace uTranslatorWorks

}  // namespace vindra
