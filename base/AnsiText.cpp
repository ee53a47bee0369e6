/*
 * Converts text between single-byte ANSI, UTF-16 and UTF-8, and trims, case-folds and compares
 * ANSI text. UTF-16 is the meeting point: UTF-8 is decoded to it or encoded from it, and the ANSI
 * side is done by system calls on Windows or by the built-in 1251 table elsewhere. The code page
 * set by the caller steers the Windows conversions, while case folding and comparison stay on 1251
 * tables, built on first use and only read afterwards.
 */
#include "base/AnsiText.h"

#include <array>
#include <atomic>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vindra {
namespace {

// Code page 1251, bytes 0x80..0xBF to Unicode (0xC0..0xFF are U+0410..U+044F).
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x00BE, 0x0457};

// Both tables start as the identity, so digits, signs and other caseless bytes map to themselves;
// the letter pairs are then written over that.
struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  CaseTables() {
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) { upper[c] = static_cast<unsigned char>(c - 32); lower[c - 32] = static_cast<unsigned char>(c); }
    // Capitals sit 32 below the small letters: 0xE0 (а) pairs with 0xC0 (А).
    for (int c = 0xE0; c <= 0xFF; ++c) { upper[c] = static_cast<unsigned char>(c - 32); lower[c - 32] = static_cast<unsigned char>(c); }
    // Pairs outside the two contiguous alphabets: Ђ/ђ Ѓ/ѓ Љ/љ Њ/њ Ќ/ќ Ћ/ћ Џ/џ Ў/ў Ј/ј Ґ/ґ Ё/ё Є/є Ї/ї І/і Ѕ/ѕ
    constexpr std::array<std::pair<int, int>, 15> pairs = {{
        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
        {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3},
        {0xBD, 0xBE}}};
    // The capital comes first in a pair: {0xA8, 0xB8} sets upper[0xB8] to 0xA8 and lower[0xA8] to
    // 0xB8.
    for (auto [up, low] : pairs) { upper[low] = static_cast<unsigned char>(up); lower[up] = static_cast<unsigned char>(low); }
  }
};

const CaseTables& Tables() {
  static const CaseTables tables;
  return tables;
}

std::atomic<unsigned> g_codePage{0};

char16_t Cp1251ToUnicode(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return static_cast<char16_t>(0x0410 + (b - 0xC0));
  return kCp1251High[b - 0x80];
}

// ASCII and the main alphabet are computed, the rest searched: U+0401 at index 40 gives 0xA8. A
// code with no byte becomes '?', so a surrogate pair becomes two of them; U+FFFD has a table slot
// and gives 0x98.
char Cp1251FromUnicode(char16_t w) {
  if (w < 0x80) return static_cast<char>(w);
  if (w >= 0x0410 && w <= 0x044F) return static_cast<char>(0xC0 + (w - 0x0410));
  for (size_t i = 0; i < kCp1251High.size(); ++i)
    if (kCp1251High[i] == w) return static_cast<char>(0x80 + i);
  return '?';
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For U+0416 the top bits 0x10 give 0xD0 and the low six bits 0x16 give 0x96.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits tell the length: 110 means 2 bytes, 1110 means 3, 11110 means 4. A
    // continuation byte (10) met here gets 0 and counts as broken.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut short (by a line end, say) is one unknown character; the bytes after it
    // are read again on their own, so no line end is swallowed.
    bool whole = len != 0 && i + len <= s.size();
    for (int k = 1; whole && k < len; ++k) whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!whole) { out += u'\xFFFD'; ++i; continue; }
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give
      // 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view w) {
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = w[i];
    // A pair is joined only when a low half follows; the bounds test must come before w[i + 1] is
    // read. The extra ++i keeps the low half from being encoded again.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace

// The result points into the caller's bytes and must not outlive them. In an all-blank text b
// reaches e, and the view is empty.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// The cast to unsigned char matters where char is signed: byte 0xE0 would otherwise be a negative
// index.
char AnsiUpperChar(char c) { return static_cast<char>(Tables().upper[static_cast<unsigned char>(c)]); }
char AnsiLowerChar(char c) { return static_cast<char>(Tables().lower[static_cast<unsigned char>(c)]); }

std::string AnsiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AnsiUpperChar(c);
  return r;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AnsiLowerChar(c);
  return r;
}

// The first differing folded byte decides; if the shared length matches, the shorter text comes
// first, so "abc" against "ABCD" gives -1. Byte order is not alphabetical order: Ё (0xA8) sorts
// before А (0xC0).
int CompareText(std::string_view a, std::string_view b) {
  const auto& up = Tables().upper;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = up[static_cast<unsigned char>(a[i])], cb = up[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

void SetAnsiCodePage(unsigned codePage) { g_codePage = codePage; }

unsigned AnsiCodePage() {
#ifdef _WIN32
  return g_codePage != 0 ? g_codePage.load() : GetACP();
#else
  return g_codePage != 0 ? g_codePage.load() : 1251;
#endif
}

std::u16string AnsiToUtf16(std::string_view ansi) {
#ifdef _WIN32
  // The system call treats a zero length as an error, so empty text is answered here.
  if (ansi.empty()) return {};
  UINT cp = g_codePage != 0 ? g_codePage.load() : CP_ACP;
  // The first call only measures. The explicit length keeps a terminator out of the count and lets
  // zero bytes inside the text through; a failure returns 0 and so yields an empty text.
  int n = MultiByteToWideChar(cp, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(cp, 0, ansi.data(), static_cast<int>(ansi.size()), reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
#else
  std::u16string out;
  out.reserve(ansi.size());
  for (char c : ansi) out += Cp1251ToUnicode(static_cast<unsigned char>(c));
  return out;
#endif
}

std::string Utf16ToAnsi(std::u16string_view wide) {
#ifdef _WIN32
  if (wide.empty()) return {};
  UINT cp = g_codePage != 0 ? g_codePage.load() : CP_ACP;
  auto w = reinterpret_cast<const wchar_t*>(wide.data());
  // Measured first and then filled, as in AnsiToUtf16; the null default character leaves the
  // substitute for unmappable characters to the system.
  int n = WideCharToMultiByte(cp, 0, w, static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, w, static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
#else
  std::string out;
  out.reserve(wide.size());
  for (char16_t w : wide) out += Cp1251FromUnicode(w);
  return out;
#endif
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  for (char16_t w : Utf8ToUtf16(utf8)) out += Cp1251FromUnicode(w);
  return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::u16string w;
  for (char c : cp1251) w += Cp1251ToUnicode(static_cast<unsigned char>(c));
  return Utf16ToUtf8(w);
}

std::string Utf8ToAnsi(std::string_view utf8) { return Utf16ToAnsi(Utf8ToUtf16(utf8)); }
std::string AnsiToUtf8(std::string_view ansi) { return Utf16ToUtf8(AnsiToUtf16(ansi)); }

}  // namespace vindra
