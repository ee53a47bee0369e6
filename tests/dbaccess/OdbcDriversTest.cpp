// The driver choice against the driver manager's own list: drivers registered in this
// program's ODBC folder under the names of real ones (none of them is loaded here).
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/OdbcClient.h"
#include "tests/dbaccess/OdbcDriverFolder.h"

namespace vindra {
namespace {

using ::testing::IsSupersetOf;

// Before the program's first ODBC call.
const bool kOwnDriverFolder = (test::OdbcDriverFolder::Instance(), true);

// Each case writes the driver names it needs into the program's list, then checks what the driver
// manager reports or which driver the translation of an ADO string picks. Names are enough, since
// no case opens a connection.
class OdbcDrivers : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no case is judged against some other
  // driver list.
  void SetUp() override { ASSERT_EQ(folder.Problem(), ""); }
  void Register(const std::vector<std::string>& names) {
    std::vector<test::OdbcDriver> drivers;
    // The library path leads nowhere, so a case that came to load one of these drivers would fail.
    for (const std::string& name : names) drivers.push_back({name, test::MissingOdbcLibrary()});
    folder.Register(drivers);
  }
  tOdbcTranslation Translate(const std::string& ado) {
    // The callback reads both lists at the time it is called, so drivers registered just before
    // Translate are taken into account.
    return TranslateAdoConnectionString(ado, [this] {
      return tOdbcDriverList{InstalledOdbcDrivers(environment), OdbcDriversOfOtherBitnessOnly()};
    });
  }

  test::OdbcDriverFolder& folder = test::OdbcDriverFolder::Instance();
  tOdbcEnvironment environment;
};

TEST_F(OdbcDrivers, TheDriverManagerListsWhatIsRegistered) {
  ASSERT_TRUE(kOwnDriverFolder);
  Register({"ODBC Driver 17 for SQL Server", "PostgreSQL Unicode"});
  // SQLite3 is expected though the case did not name it, because Register adds it to each list.
  EXPECT_THAT(InstalledOdbcDrivers(environment),
              IsSupersetOf({"SQLite3", "ODBC Driver 17 for SQL Server", "PostgreSQL Unicode"}));
  Register({"MySQL ODBC 8.0 Unicode Driver"});  // read afresh at every call
  std::vector<std::string> names = InstalledOdbcDrivers(environment);
  EXPECT_THAT(names, IsSupersetOf({"MySQL ODBC 8.0 Unicode Driver"}));
  // The second Register replaced the whole list, so a name from the first must be gone.
  EXPECT_EQ(std::count(names.begin(), names.end(), "PostgreSQL Unicode"), 0);
}

TEST_F(OdbcDrivers, TheNewestSqlServerDriverIsChosen) {
  // The expected driver stands neither first nor last, so a choice by position in the list would
  // fail.
  Register({"SQL Server", "ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server",
            "SQL Server Native Client 11.0"});
  tOdbcTranslation odbc = Translate("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=codes");
  EXPECT_EQ(odbc.Driver, "ODBC Driver 18 for SQL Server");
  // The provider did not encrypt unless asked; the newest driver would.
  EXPECT_EQ(odbc.ConnectionString, "Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=codes;Encrypt=No");
}

TEST_F(OdbcDrivers, NoneInstalledNamesTheProviderAndTheDriversThatWouldServe) {
  // The list is not empty, but its drivers are for other databases, so nothing in it can serve
  // PostgreSQL.
  Register({"ODBC Driver 18 for SQL Server", "MySQL ODBC 8.0 Unicode Driver"});
  // The pointer size gives the bitness of this program: 8 bytes make "64".
  const std::string bits = std::to_string(sizeof(void*) * 8);
  try {
    Translate("Provider=PostgreSQL OLE DB Provider;Data Source=pg;location=codes;Password=Secr3t");
    FAIL() << "no failure";
  } catch (const tDbError& e) {
    // Comparing the whole message also proves that the password of the connection string does not
    // appear in it.
    EXPECT_EQ(std::string(e.what()),
              "No ODBC driver for the provider 'PostgreSQL OLE DB Provider' (PostgreSQL) is installed for " + bits +
                  "-bit programs; it would be served by '" +
                  (sizeof(void*) == 8 ? "PostgreSQL Unicode(x64)" : "PostgreSQL Unicode") + "'.");
  }
}

#ifdef _WIN32
// 64-bit Windows keeps a driver list for each bitness in the registry; the 32-bit one is
// where a 32-bit-only driver shows to the 64-bit plug-in.
class OtherBitnessDriver : public OdbcDrivers {
 protected:
  // The odd "*.vindratest" keeps the name apart from a driver really installed, whose entry
  // TearDown would otherwise delete.
  static constexpr const wchar_t* kName = L"Microsoft Access Driver (*.mdb, *.vindratest)";
  void SetUp() override {
    OdbcDrivers::SetUp();
    // KEY_WOW64_32KEY leads a 64-bit program to the 32-bit view of the registry. An existing key
    // is opened, not replaced. Writing under HKEY_LOCAL_MACHINE needs the rights for it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers", 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    const wchar_t installed[] = L"Installed";
    ASSERT_EQ(RegSetValueExW(key_, kName, 0, REG_SZ, reinterpret_cast<const BYTE*>(installed), sizeof installed),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp failed, and key_ is still null if the key could not
    // be opened.
    if (key_) {
      RegDeleteValueW(key_, kName);
      RegCloseKey(key_);
    }
  }
  HKEY key_ = nullptr;
};

TEST_F(OtherBitnessDriver, IsNamedWhenNothingServesThisBitness) {
  // Leaves SQLite3 alone in this program's own list, so that the Access driver is found only among
  // those of the other bitness.
  Register({});
  EXPECT_THAT(OdbcDriversOfOtherBitnessOnly(), IsSupersetOf({"Microsoft Access Driver (*.mdb, *.vindratest)"}));
  try {
    Translate("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\old.mdb;Jet OLEDB:Database Password=Secr3t");
    FAIL() << "no failure";
  } catch (const tDbError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Installed for 32-bit programs only: 'Microsoft Access Driver (*.mdb, "
                                               "*.vindratest)'. The provider 'Microsoft.Jet.OLEDB.4.0' itself exists "
                                               "only for 32-bit programs."));
  }
}
#endif

}  // namespace
}  // namespace vindra
