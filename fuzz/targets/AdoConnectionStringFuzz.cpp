// ADO connection strings: any text parses into trimmed, named parts; its translation for
// ODBC either succeeds, giving each key once, or is refused with tDbError whose message holds
// no password; and the text written to the log, of the string and of its translation, carries
// no password value the parser would find, however deep in nested values.
#include <algorithm>
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"
#include "fuzz/FuzzCheck.h"

namespace vindra {
namespace {

// The password forms of the providers and drivers, listed on their own so that a form the
// masking forgets is caught.
bool NamesPassword(std::string_view key) {
  for (const char* form : {"Password", "Pwd", "Jet OLEDB:Database Password", "Jet OLEDB:New Database Password",
                           "Old Password", "KeystoreSecret"})
    if (SameText(key, form)) return true;
  return false;
}

bool PasswordsHidden(std::string_view text, int depth = 0) {
  for (const tConnectionPart& part : ParseConnectionString(text)) {
    if (NamesPassword(part.Key) && !part.Value.empty()) return false;
    if (depth < 3 && part.Value.find('=') != std::string::npos && !PasswordsHidden(part.Value, depth + 1)) return false;
  }
  return true;
}

// Password values that cannot turn up in a message by chance: written nowhere else in `whole`
// (a message may name the provider, which may repeat them), holding a byte that no message's
// own words hold, and no quote (a message quotes the keys it names, so "in 'key'" may be made
// of a key and the message's words).
bool Distinct(std::string_view value, std::string_view whole) {
  return value.size() >= 6 && whole.find(value) == whole.rfind(value) && value.find('\'') == std::string_view::npos &&
         std::any_of(value.begin(), value.end(), [](char c) {
           return static_cast<unsigned char>(c) >= 0x80 || std::string_view("#%&~^`|").find(c) != std::string_view::npos;
         });
}

std::vector<std::string> LongPasswords(std::string_view text, std::string_view whole, int depth = 0) {
  std::vector<std::string> values;
  for (const tConnectionPart& part : ParseConnectionString(text)) {
    if (NamesPassword(part.Key) && Distinct(part.Value, whole)) values.push_back(part.Value);
    if (depth < 3 && part.Value.find('=') != std::string::npos)
      for (std::string& inner : LongPasswords(part.Value, whole, depth + 1)) values.push_back(std::move(inner));
  }
  return values;
}

// One driver for every kind of provider, so that most translations get as far as writing.
tOdbcDriverList SomeDrivers() {
  return {{"ODBC Driver 17 for SQL Server", "Microsoft Access Driver (*.mdb, *.accdb)",
           "Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)", "Oracle in OraDB19Home1", "IBM DB2 ODBC DRIVER",
           "MySQL ODBC 8.0 Unicode Driver", "PostgreSQL Unicode"},
          {"SQL Server"}};
}

}  // namespace
}  // namespace vindra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  const std::string_view text = fuzz::AsText(data, size);

  for (const tConnectionPart& part : ParseConnectionString(text))
    FUZZ_CHECK(!part.Key.empty() && part.Key == Trim(part.Key));

  try {
    tOdbcTranslation odbc = TranslateAdoConnectionString(text, SomeDrivers);
    std::vector<tConnectionPart> written = ParseConnectionString(odbc.ConnectionString);
    for (size_t i = 0; i < written.size(); ++i)
      for (size_t j = i + 1; j < written.size(); ++j) FUZZ_CHECK(!SameText(written[i].Key, written[j].Key));
    if (!odbc.Driver.empty()) FUZZ_CHECK(!written.empty() && written[0].Value == odbc.Driver);
    FUZZ_CHECK(PasswordsHidden(LoggedConnectionString(odbc.ConnectionString)));
  } catch (const tDbError& e) {
    const std::string message = e.what();
    FUZZ_CHECK(!message.empty());
    for (const std::string& password : LongPasswords(text, text)) FUZZ_CHECK(message.find(password) == std::string::npos);
  }

  FUZZ_CHECK(PasswordsHidden(LoggedConnectionString(text)));
  return 0;
}
