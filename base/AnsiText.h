#pragma once
// Text in the ANSI code page. Strings inside the system are bytes in that code page
// (Cyrillic is code page 1251); conversion to UTF-16 happens only at the edges.
#include <string>
#include <string_view>

namespace vindra {

// Bytes with codes 0..32 count as blanks for trimming, as in the system's files.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

// Letter case in code page 1251 (Latin and Cyrillic letters, Ё/ё included).
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Comparison without regard to letter case; the order is that of the upper-cased bytes.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Conversion between the ANSI code page and UTF-16 / UTF-8. On Windows the system's
// ANSI code page is used unless a code page was set; elsewhere code page 1251.
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view wide);
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// Code page 1251 whatever the system's code page is: the built-in Russian texts.
std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view cp1251);

// 0 means "the system's ANSI code page" (Windows) or 1251 (elsewhere).
void SetAnsiCodePage(unsigned codePage);
unsigned AnsiCodePage();

}  // namespace vindra
