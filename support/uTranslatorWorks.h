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

// A whole number as the language file writes it: decimal, or hexadecimal after "0x" or "$",
// with an optional sign; nullopt for any other text and beyond 32 bits.
std::optional<long long> ParseLngInteger(std::string_view text);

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

// ---- Form translation

namespace vindra::ui {
class Component;
class Form;
}  // namespace vindra::ui

namespace vindra {

// Applies the language file's section of a form (the form's component name unless another
// section is named): the font character set of "Common", then every "<Component>.<Property>"
// or "<Property>" line. The parsed file is discarded afterwards, so the next form reads the
// file from disk again. Without a language file nothing changes.
void TranslateForm(ui::Form* form, std::string_view sectionName = "");

// Applies one decoded value: a list view's "LVCOLUMNS" and a status bar's "SBPANELS" replace
// column captions and panel texts; otherwise a published string-list property replaces the
// items of a memo, combo box or list box, and a published string property is assigned
// through its setter. Items are replaced by position, never added or removed.
void TranslateProperty(ui::Component& component, std::string_view propertyName, const std::string& value);

}  // namespace vindra
