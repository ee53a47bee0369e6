// The rich edit's reader of rich text: any bytes give a plain text no longer than the
// document (every control word or escape stands for at most the bytes it is written with),
// and any plain text, written as rich text, reads back as itself.
#include <string>

#include "fuzz/FuzzCheck.h"
#include "ui/ComCtrls.h"

namespace {

// Plain text as a rich-text document: a paragraph per line, the three special characters
// escaped, bytes above 127 as hexadecimal escapes and tabs as control words.
std::string AsRichText(std::string_view plain) {
  static const char kHex[] = "0123456789abcdef";
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  for (char c : plain) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') (rtf += '\\') += c;
    else if (c == '\n') rtf += "\\par\n";
    else if (c == '\t') rtf += "\\tab ";
    else if (u > 127) ((rtf += "\\'") += kHex[u >> 4]) += kHex[u & 15];
    else rtf += c;
  }
  return rtf + "\\par\n}";
}

// What the reader gives for `plain`: lines end in CR LF, and the final line breaks close the
// document rather than add empty lines.
std::string Expected(std::string_view plain) {
  std::string out;
  for (char c : plain) {
    if (c == '\n') out += "\r\n";
    else if (c != '\r') out += c;
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  const std::string_view bytes = fuzz::AsText(data, size);
  FUZZ_CHECK(ui::RichTextToPlain(bytes).size() <= bytes.size());
  FUZZ_CHECK(ui::RichTextToPlain(AsRichText(bytes)) == Expected(bytes));
  return 0;
}
