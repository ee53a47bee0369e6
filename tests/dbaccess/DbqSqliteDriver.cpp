// A stand-in for the ODBC drivers that name their database with DBQ (Access, Excel, Oracle):
// the SQLite ODBC driver, which this library is linked to, given the connection string with
// DBQ read as SQLite's Database. The driver manager finds every other function of the driver
// among this library's dependencies, that is in the SQLite driver itself. That driver takes
// only narrow connection strings (the driver manager converts wide ones), and so does this.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

namespace {

using SqlReturn = short;
using SqlHandle = void*;
using Connect = SqlReturn (*)(SqlHandle, SqlHandle, unsigned char*, short, unsigned char*, short, short*,
                              unsigned short);
constexpr short kNullTerminated = -3;
constexpr SqlReturn kError = -1;

bool Is(unsigned char c, char letter) { return c == letter || c == (letter | 0x20); }

// A terminated copy of `text` in which a part that begins with "DBQ=" begins with "Database=".
char* WithDatabaseForDbq(const unsigned char* text, long length) {
  static const char kDatabase[] = "Database";
  char* out = static_cast<char*>(malloc(length * 3 + 1));  // "DBQ=" is the shortest part that grows
  if (!out) return nullptr;
  long o = 0;
  bool partBegins = true;
  for (long i = 0; i < length; ++i) {
    if (partBegins && i + 3 < length && Is(text[i], 'D') && Is(text[i + 1], 'B') && Is(text[i + 2], 'Q') &&
        text[i + 3] == '=') {
      memcpy(out + o, kDatabase, sizeof kDatabase - 1);
      o += sizeof kDatabase - 1;
      i += 2;
      partBegins = false;
      continue;
    }
    out[o++] = static_cast<char>(text[i]);
    partBegins = text[i] == ';';
  }
  out[o] = 0;
  return out;
}

// The SQLite driver's own function, looked up in that library (it is loaded already, as this
// library's dependency) rather than as the next definition, which a sanitizer's runtime
// standing between the two would hide.
Connect SqliteDriverConnect() {
  void* sqlite = dlopen(VINDRA_SQLITE_ODBC_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  return sqlite ? reinterpret_cast<Connect>(dlsym(sqlite, "SQLDriverConnect")) : nullptr;
}

}  // namespace

extern "C" SqlReturn SQLDriverConnect(SqlHandle dbc, SqlHandle window, unsigned char* in, short inLength,
                                      unsigned char* out, short outMax, short* outLength, unsigned short completion) {
  Connect real = SqliteDriverConnect();
  if (!real) return kError;
  long length = inLength >= 0 ? inLength : (in ? static_cast<long>(strlen(reinterpret_cast<char*>(in))) : 0);
  char* rewritten = in ? WithDatabaseForDbq(in, length) : nullptr;
  if (in && !rewritten) return kError;
  SqlReturn rc =
      real(dbc, window, reinterpret_cast<unsigned char*>(rewritten), kNullTerminated, out, outMax, outLength, completion);
  free(rewritten);
  return rc;
}
