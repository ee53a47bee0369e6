#include <gtest/gtest.h>

#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"

namespace vindra {
namespace {

struct Translation {
  const char* ado;
  const char* odbc;
};

std::ostream& operator<<(std::ostream& os, const Translation& c) { return os << c.ado; }

class AdoToOdbc : public ::testing::TestWithParam<Translation> {};

TEST_P(AdoToOdbc, Translates) { EXPECT_EQ(AdoToOdbcConnectionString(GetParam().ado), GetParam().odbc); }

INSTANTIATE_TEST_SUITE_P(
    Strings, AdoToOdbc,
    ::testing::Values(
        Translation{"Provider=MSDASQL.1;Persist Security Info=False;Data Source=Codes;User ID=reader;Password=pw",
                    "DSN=Codes;UID=reader;PWD=pw"},
        Translation{"provider=msdasql;data source=Codes;", "DSN=Codes"},
        Translation{"Driver=SQLite3;Database=/tmp/a.db", "Driver=SQLite3;Database=/tmp/a.db"},
        Translation{"Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=/tmp/a b.db\"",
                    "Driver=SQLite3;Database=/tmp/a b.db"},
        Translation{"Data Source='semi;colon';Password=\"a\"\"b\"", "DSN={semi;colon};PWD=a\"b"},
        Translation{"", ""}));

TEST(AdoToOdbc, RefusesAnotherProviderByName) {
  try {
    AdoToOdbcConnectionString("Provider=SQLOLEDB.1;Data Source=srv");
    FAIL() << "no error";
  } catch (const tDbError& e) {
    EXPECT_NE(std::string(e.what()).find("SQLOLEDB.1"), std::string::npos) << e.what();
  }
}

// The logged string must read as the same parts: the Extended Properties whose password was
// left out are quoted again with any double quote inside doubled.
TEST(HideConnectionPasswords, RequotedExtendedPropertiesKeepTheirParts) {
  const std::string hidden =
      HideConnectionPasswords("Extended Properties='Driver=SQLite3;Database=\"/a;b.db\";Pwd=s3cret';UID=u");
  EXPECT_EQ(hidden, "Extended Properties=\"Driver=SQLite3;Database=\"\"/a;b.db\"\";Pwd=\";UID=u");
  std::vector<tConnectionPart> parts = ParseConnectionString(hidden);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].Value, "Driver=SQLite3;Database=\"/a;b.db\";Pwd=");
  EXPECT_EQ(parts[1].Key, "UID");
}

}  // namespace
}  // namespace vindra
