/*
 * Appends UTF-8 or UTF-16 text to the caller's buffer in the ANSI code page, behind what the
 * buffer already holds.
 */
#include "dbaccess/TextCodec.h"

#include <algorithm>

#include "base/AnsiText.h"

namespace vindra {

void AppendUtf8AsAnsi(std::string_view utf8, std::string& out) {
  bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) out.append(utf8);
  else out += Utf8ToAnsi(utf8);
}

void AppendUtf16AsAnsi(std::u16string_view wide, std::string& out) {
  size_t start = out.size();
  out.resize(start + wide.size());
  char* dest = out.data() + start;
  for (size_t i = 0; i < wide.size(); ++i) {
    // The first unit outside ASCII drops what was copied and converts the whole text, so no
    // surrogate pair is split.
    if (wide[i] >= 0x80) {
      out.resize(start);
      out += Utf16ToAnsi(wide);
      return;
    }
    dest[i] = static_cast<char>(wide[i]);
  }
}

}  // namespace vindra
