#pragma once
// Conversions of cell texts into the system's ANSI code page, appended to a reused buffer.
// Plain ASCII, by far the most common text, is copied without any other work.
#include <string>
#include <string_view>

namespace vindra {

void AppendUtf8AsAnsi(std::string_view utf8, std::string& out);
void AppendUtf16AsAnsi(std::u16string_view wide, std::string& out);

}  // namespace vindra
