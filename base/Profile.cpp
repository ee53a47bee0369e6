/*
 * Reads one INI value: through the Windows profile API there, elsewhere by loading the whole file
 * and searching the section's lines as name-value pairs.
 */
#include "base/Profile.h"

#include "base/AnsiText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "base/Files.h"
#include "base/IniText.h"
#include "base/TextList.h"
#endif

namespace vindra {

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key) {
#ifdef _WIN32
  auto wide = [](const std::string& s) {
    std::u16string w = AnsiToUtf16(s);
    return std::wstring(w.begin(), w.end());
  };
  wchar_t buffer[2048];
  DWORD n = GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), L"", buffer, 2048, wide(path).c_str());
  // n leaves out the terminating null, so at most 2047 characters come back.
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
#else
  if (!FileExists(path)) return {};
  // The file can still vanish after the check above; that too reads as empty.
  try {
    return TextList(ReadIniSection(IniFileText(ReadWholeFile(path)), section)).Value(key);
  } catch (const FileError&) {
    return {};
  }
#endif
}

}  // namespace vindra
