// ADO connection strings: any text parses into trimmed, named parts; its translation for
// ODBC either succeeds or is refused with tDbError (only for a provider other than MSDASQL);
// and the text written to the log carries no password value the parser would find.
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"
#include "fuzz/FuzzCheck.h"

namespace vindra {
namespace {

bool IsPasswordKey(std::string_view key) { return SameText(key, "Password") || SameText(key, "Pwd"); }

// No password part of `text` (nor of its Extended Properties, one level down) has a value.
bool PasswordsHidden(std::string_view text, int depth = 0) {
  for (const tConnectionPart& part : ParseConnectionString(text)) {
    if (IsPasswordKey(part.Key) && !part.Value.empty()) return false;
    if (depth == 0 && SameText(part.Key, "Extended Properties") && !PasswordsHidden(part.Value, 1)) return false;
  }
  return true;
}

}  // namespace
}  // namespace vindra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  const std::string_view text = fuzz::AsText(data, size);

  bool otherProvider = false;
  for (const tConnectionPart& part : ParseConnectionString(text)) {
    FUZZ_CHECK(!part.Key.empty() && part.Key == Trim(part.Key));
    if (SameText(part.Key, "Provider")) {
      const std::string provider = Trim(part.Value);
      otherProvider = otherProvider || (!provider.empty() && !SameText(provider, "MSDASQL") &&
                                        !SameText(provider.substr(0, 8), "MSDASQL."));
    }
  }
  try {
    AdoToOdbcConnectionString(text);
    FUZZ_CHECK(!otherProvider);
  } catch (const tDbError&) {
    FUZZ_CHECK(otherProvider);
  }

  FUZZ_CHECK(PasswordsHidden(HideConnectionPasswords(text)));
  return 0;
}
