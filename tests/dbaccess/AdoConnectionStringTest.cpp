/*
 * Checks how an ADO connection string becomes an ODBC one, and how passwords are left out of a
 * string for logging. Translate hands the translator a fixed list of drivers, so the results do
 * not depend on what the machine has installed. Tables of cases feed the parameterised tests:
 * accepted strings with their exact ODBC text, driver lists with the driver to be chosen, refused
 * strings with a piece of the error, and strings with their logged form. FailureOf turns the
 * tDbError of a refused string into text, which the tests then compare or search.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"

namespace vindra {
namespace {

using Names = std::vector<std::string>;
// The width of this build as the messages print it: 8 bytes times 8 gives "64", 4 times 8 gives
// "32". Building it here lets the same expectations hold in both builds.
const std::string kBits = std::to_string(sizeof(void*) * 8);

// One driver or more for every kind of provider, so that each kind has one best driver.
tOdbcDriverList Drivers() {
  // The first list holds the drivers installed for this build's bitness, the second, empty here,
  // those installed only for the other. Several kinds appear in more than one version or in an
  // ANSI and a Unicode form, so a translation that expects one name checks the choice too:
  // SQLOLEDB must pass over the Native Client and 'SQL Server' to reach ODBC Driver 17. There is
  // no MariaDB driver in the list; the translations that need one name it in their string.
  return {{"SQL Server", "SQL Server Native Client 11.0", "ODBC Driver 17 for SQL Server",
           "Microsoft Access Driver (*.mdb)", "Microsoft Access Driver (*.mdb, *.accdb)",
           "Microsoft Excel Driver (*.xls)", "Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)",
           "Oracle in OraClient11g_home1", "Oracle in OraDB19Home1", "IBM DB2 ODBC DRIVER",
           "IBM DB2 ODBC DRIVER - DB2COPY2", "MySQL ODBC 8.0 ANSI Driver", "MySQL ODBC 8.0 Unicode Driver",
           "MySQL ODBC 5.3 Unicode Driver", "PostgreSQL ANSI", "PostgreSQL Unicode", "SQLite3"},
          {}};
}

tOdbcTranslation Translate(const std::string& ado, const tOdbcDriverList& drivers = Drivers()) {
  // The translator takes a function and not a list, so it can do without the drivers when it has
  // no choice to make. The lambda borrows the list by reference, which also holds for the default
  // argument: that temporary lives until the full expression calling Translate has ended.
  return TranslateAdoConnectionString(ado, [&] { return drivers; });
}

// One accepted string. The label becomes part of the test's name, so it must be unique in its
// table and hold only letters, digits and underscores. The odbc text is compared character by
// character, so the order, spelling and braces of its parts count.
struct Translation {
  const char* label;
  const char* ado;
  const char* odbc;
};

// gtest finds this operator through the type of its argument, so it must stay in the namespace of
// Translation.
std::ostream& operator<<(std::ostream& os, const Translation& c) { return os << c.ado; }

// The plain tests named AdoToOdbc do not use this fixture. Those made from the table are listed as
// Providers/AdoToOdbc, so the filter AdoToOdbc.* runs the plain ones alone; *AdoToOdbc.* runs
// both.
class AdoToOdbc : public ::testing::TestWithParam<Translation> {};

// DatabaseFile is filled when the string itself names a SQLite driver, and it holds the plain
// path: {/a;b.db} gives /a;b.db. With a DSN the string does not tell which driver will answer, and
// for PostgreSQL the Database key names a database and not a file, so both leave it empty.
TEST(AdoToOdbc, NamesTheSqliteFileThatIsNotCreated) {
  EXPECT_EQ(Translate("Driver=SQLite3;Database=/tmp/a.db").DatabaseFile, "/tmp/a.db");
  EXPECT_EQ(Translate("Extended Properties='Driver={SQLite3 ODBC Driver};Database={/a;b.db}'").DatabaseFile, "/a;b.db");
  EXPECT_EQ(Translate("DSN=Codes;Database=/tmp/a.db").DatabaseFile, "");
  EXPECT_EQ(Translate("Driver={PostgreSQL Unicode};Database=codes").DatabaseFile, "");
}

// Because the whole string is compared, the table also fixes what is dropped, such as Persist
// Security Info, and the order: the driver or DSN first, then the parts as the ADO string gives
// them, then the ones added by the translator, such as NoCreat=1 or UseDeclareFetch=1.
TEST_P(AdoToOdbc, GivesTheDriversString) { EXPECT_EQ(Translate(GetParam().ado).ConnectionString, GetParam().odbc); }

// Some rows worth tracing. In jet_mdb_workgroup the empty Password gives way to the database
// password, which leaves one PWD=x. In ace_xlsx, HDR=YES becomes FirstRowHasNames=1, while "Excel
// 12.0 Xml" leads to the Excel driver and is not passed on. In odbc_quoting the ADO quotes fall
// away, so 'x''y' becomes x'y, and a value with a semicolon or outer blanks gets ODBC braces with
// its closing brace doubled: a;b{c}=d becomes {a;b{c}}=d}. In pg_cursor_abbreviated, B6 and A7
// count as UseDeclareFetch and Fetch, so neither default is added.
INSTANTIATE_TEST_SUITE_P(
    Providers, AdoToOdbc,
    ::testing::Values(
        // ODBC data sources
        Translation{"dsn",
                    "Provider=MSDASQL.1;Persist Security Info=False;Data Source=Codes;User ID=reader;Password=pw",
                    "DSN=Codes;UID=reader;PWD=pw"},
        Translation{"no_provider_other_case", "provider=msdasql;data source=Codes;", "DSN=Codes"},
        // The SQLite driver is told not to create a missing file, unless the string decides.
        Translation{"driver_parts", "Driver=SQLite3;Database=/tmp/a.db", "Driver=SQLite3;Database=/tmp/a.db;NoCreat=1"},
        Translation{"driver_in_braces", "Driver={SQLite3 ODBC};Database=/tmp/a.db",
                    "Driver=SQLite3 ODBC;Database=/tmp/a.db;NoCreat=1"},
        Translation{"extended", "Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=/tmp/a b.db\"",
                    "Driver=SQLite3;Database=/tmp/a b.db;NoCreat=1"},
        Translation{"extended_braces", "Extended Properties='Driver={SQLite3};Database={/a;b.db}'",
                    "Driver=SQLite3;Database={/a;b.db};NoCreat=1"},
        Translation{"sqlite_creates_if_told", "Driver=SQLite3;nocreat=0;Database=/tmp/a.db",
                    "Driver=SQLite3;nocreat=0;Database=/tmp/a.db"},
        Translation{"sqlite_without_file", "Driver=SQLite3;Timeout=100", "Driver=SQLite3;Timeout=100"},
        Translation{"empty", "", ""},
        // SQL Server
        Translation{"sqloledb",
                    "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv\\inst;Initial Catalog=codes;"
                    "User ID=reader;Password=pw;Application Name=Vindra;Workstation ID=WS1",
                    "Driver={ODBC Driver 17 for SQL Server};Server=srv\\inst;Database=codes;UID=reader;PWD=pw;"
                    "APP=Vindra;WSID=WS1"},
        Translation{"sqlncli11_sspi", "Provider=SQLNCLI11;Integrated Security=SSPI;Initial Catalog=codes;Data Source=.",
                    "Driver={ODBC Driver 17 for SQL Server};Trusted_Connection=Yes;Database=codes;Server=."},
        Translation{
            "msoledbsql_true_encrypt",
            "Provider=MSOLEDBSQL;Data Source=srv;Integrated Security=true;Encrypt=yes;TrustServerCertificate=yes",
            "Driver={ODBC Driver 17 for SQL Server};Server=srv;Trusted_Connection=Yes;Encrypt=yes;"
            "TrustServerCertificate=yes"},
        Translation{"sqlncli10_ado_encryption",
                    "Provider=SQLNCLI10.1;Data Source=srv;Use Encryption for Data=True;Trust Server Certificate=False;"
                    "Current Language=russian;MARS Connection=false",
                    "Driver={ODBC Driver 17 for SQL Server};Server=srv;Encrypt=Yes;TrustServerCertificate=No;"
                    "Language=russian;MARS_Connection=No"},
        // The provider that encrypts by default keeps doing so through a driver that does not.
        Translation{"msoledbsql19", "Provider=MSOLEDBSQL19;Data Source=srv;Initial Catalog=codes",
                    "Driver={ODBC Driver 17 for SQL Server};Server=srv;Database=codes;Encrypt=Yes"},
        Translation{
            "sqloledb_network_and_files",
            "Provider=SQLOLEDB;Network Library=DBMSSOCN;Network Address=10.0.0.5,1433;Integrated Security=false;"
            "Initial File Name=C:\\db\\codes.mdf;Application Intent=ReadOnly;Failover Partner=srv2",
            "Driver={ODBC Driver 17 for SQL Server};Network=DBMSSOCN;Address=10.0.0.5,1433;"
            "Trusted_Connection=No;AttachDBFileName=C:\\db\\codes.mdf;ApplicationIntent=ReadOnly;"
            "Failover_Partner=srv2"},
        Translation{"sqlncli_other_keys", "Provider=SQLNCLI;Data Source=srv;MultiSubnetFailover=Yes;Connect Timeout=15",
                    "Driver={ODBC Driver 17 for SQL Server};Server=srv;MultiSubnetFailover=Yes"},
        Translation{"own_driver", "Provider=SQLOLEDB;Driver={SQL Server};Server=srv", "Driver=SQL Server;Server=srv"},
        // Access and Excel
        Translation{"ace_accdb",
                    "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\data\\codes.accdb;"
                    "Jet OLEDB:Database Password=dbpw;Persist Security Info=False",
                    "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\data\\codes.accdb;PWD=dbpw"},
        Translation{"jet_mdb_workgroup",
                    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\old.mdb;User ID=Admin;Password=;"
                    "Jet OLEDB:Database Password=x;Jet OLEDB:System Database=C:\\sys.mdw;Mode=Share Deny None",
                    "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\old.mdb;UID=Admin;PWD=x;"
                    "SystemDB=C:\\sys.mdw;Mode=Share Deny None"},
        Translation{"ace_xlsx",
                    "Provider=Microsoft.ACE.OLEDB.16.0;Data Source=C:\\book.xlsx;"
                    "Extended Properties=\"Excel 12.0 Xml;HDR=YES;IMEX=1\"",
                    "Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};DBQ=C:\\book.xlsx;"
                    "FirstRowHasNames=1;IMEX=1"},
        Translation{"jet_xls_no_header",
                    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\old.xls;Extended Properties='Excel 8.0;HDR=No'",
                    "Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};DBQ=C:\\old.xls;"
                    "FirstRowHasNames=0"},
        // Oracle
        Translation{"oraoledb", "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User ID=scott;Password=tiger",
                    "Driver={Oracle in OraDB19Home1};DBQ=ORCL;UID=scott;PWD=tiger"},
        Translation{"msdaora", "Provider=MSDAORA;Data Source=ORCL;User Id=scott",
                    "Driver={Oracle in OraDB19Home1};DBQ=ORCL;UID=scott"},
        // DB2: the provider's copy has its own driver
        Translation{"ibmdadb2_copy", "Provider=IBMDADB2.DB2COPY2;Data Source=SAMPLE;User ID=db2;Password=pw",
                    "Driver={IBM DB2 ODBC DRIVER - DB2COPY2};Database=SAMPLE;UID=db2;PWD=pw"},
        Translation{"ibmdadb2_hostname",
                    "Provider=IBMDADB2;Database=sample;Hostname=db2host;Protocol=TCPIP;Port=50000;Uid=u;Pwd=p",
                    "Driver={IBM DB2 ODBC DRIVER};Database=sample;Hostname=db2host;Protocol=TCPIP;Port=50000;Uid=u;"
                    "Pwd=p"},
        // MySQL and PostgreSQL
        Translation{"mysqlprov", "Provider=MySQLProv;Data Source=codes;Location=dbhost;User Id=u;Password=p",
                    "Driver={MySQL ODBC 8.0 Unicode Driver};Database=codes;Server=dbhost;UID=u;PWD=p"},
        Translation{"pgoledb",
                    "Provider=PostgreSQL OLE DB Provider;Data Source=pghost;location=codes;User ID=u;password=p;"
                    "timeout=20",
                    "Driver={PostgreSQL Unicode};Server=pghost;Database=codes;UID=u;PWD=p;UseDeclareFetch=1;Fetch=10000"},
        Translation{"pgnp",
                    "Provider=PGNP.1;Data Source=localhost;Initial Catalog=codes;User ID=u;Password=p;"
                    "Extended Properties=\"PORT=5433;SSL=require\"",
                    "Driver={PostgreSQL Unicode};Server=localhost;Database=codes;UID=u;PWD=p;PORT=5433;SSL=require;"
                    "UseDeclareFetch=1;Fetch=10000"},
        // Keys that the drivers need and their users seldom write: MariaDB's own login timeout,
        // psqlODBC's fetch through a cursor; each as the string gives it when it does.
        Translation{"mariadb_default_timeout", "Driver={MariaDB ODBC 3.1 Driver};Server=h",
                    "Driver=MariaDB ODBC 3.1 Driver;Server=h;CONN_TIMEOUT=15"},
        Translation{"mariadb_connect_timeout", "Driver={MariaDB ODBC 3.1 Driver};Server=h;Connect Timeout=5",
                    "Driver=MariaDB ODBC 3.1 Driver;Server=h;CONN_TIMEOUT=5"},
        Translation{"mariadb_debian_name", "Driver={MariaDB Unicode};Server=h",
                    "Driver=MariaDB Unicode;Server=h;CONN_TIMEOUT=15"},
        Translation{"mariadb_own_timeout", "Driver={MariaDB ODBC 3.1 Driver};conn_timeout=3;Connect Timeout=5",
                    "Driver=MariaDB ODBC 3.1 Driver;conn_timeout=3"},
        Translation{"pg_cursor_declined", "Driver={PostgreSQL Unicode};Server=h;UseDeclareFetch=0",
                    "Driver=PostgreSQL Unicode;Server=h;UseDeclareFetch=0;Fetch=10000"},
        Translation{"pg_cursor_abbreviated", "Driver={PostgreSQL Unicode};Server=h;B6=1;A7=500",
                    "Driver=PostgreSQL Unicode;Server=h;B6=1;A7=500"},
        // Odd but good input
        Translation{"provider_blanks_quotes_case", "Provider= 'sqloledb.1' ;Data Source=srv",
                    "Driver={ODBC Driver 17 for SQL Server};Server=srv"},
        Translation{"repeated_key_same_value", "Provider=SQLOLEDB;Data Source=a;data source=a;Provider=SQLOLEDB",
                    "Driver={ODBC Driver 17 for SQL Server};Server=a"},
        Translation{"odbc_quoting",
                    "Provider=SQLOLEDB;Password=\"a;b{c}=d\";Application Name=' My App ';Data Source='x''y'",
                    "Driver={ODBC Driver 17 for SQL Server};PWD={a;b{c}}=d};APP={ My App };Server=x'y"},
        Translation{"quoted_dsn", "Data Source='semi;colon';Password=\"a\"\"b\"", "DSN={semi;colon};PWD=a\"b"}),
    [](const auto& info) { return std::string(info.param.label); });

// The timeout is returned as a number beside the string, from Connect Timeout or from the
// PostgreSQL provider's own timeout key. Zero is a value like any other and arrives as 0, while an
// empty value counts as not given and leaves the field unset. Code that reads the field must
// therefore ask has_value and not compare with 0.
TEST(AdoToOdbc, ConnectTimeoutBecomesTheLoginTimeout) {
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=srv;Connect Timeout=15").LoginTimeoutSeconds, 15u);
  EXPECT_EQ(Translate("Data Source=Codes;Connect Timeout=0").LoginTimeoutSeconds, 0u);
  EXPECT_EQ(Translate("Provider=PostgreSQL.1;Data Source=h;timeout=20").LoginTimeoutSeconds, 20u);
  EXPECT_FALSE(Translate("Data Source=Codes;Connect Timeout=").LoginTimeoutSeconds.has_value());
}

// Provider is the name as the string writes it, without its quotes. Driver is the name as the list
// has it, without the braces that ConnectionString puts around it, and it is empty for a data
// source, where the string leaves the driver to the DSN.
TEST(AdoToOdbc, NamesTheProviderAndTheDriverItChose) {
  tOdbcTranslation odbc = Translate("Provider=\"MSOLEDBSQL\";Data Source=srv");
  EXPECT_EQ(odbc.Provider, "MSOLEDBSQL");
  EXPECT_EQ(odbc.Driver, "ODBC Driver 17 for SQL Server");
  EXPECT_EQ(Translate("Data Source=Codes").Driver, "");
}

// The callback counts its own calls. A data source and a string with its own Driver must both
// leave the count at 0; SQLOLEDB without a Driver then brings it to exactly 1, so one translation
// asks once even if it looks at the list several times. The count is never set back, so the order
// of the three calls matters.
TEST(AdoToOdbc, AsksForTheDriversOnlyWhenItChoosesOne) {
  int asked = 0;
  auto list = [&] {
    ++asked;
    return Drivers();
  };
  TranslateAdoConnectionString("Provider=MSDASQL;Data Source=Codes", list);
  TranslateAdoConnectionString("Provider=SQLOLEDB;Driver={SQL Server};Server=x", list);
  EXPECT_EQ(asked, 0);
  TranslateAdoConnectionString("Provider=SQLOLEDB;Data Source=x", list);
  EXPECT_EQ(asked, 1);
}

// A list of installed drivers and the one to be taken from it. Where a list holds more than one
// driver, the expected one does not stand first, so a translator that simply took the first entry
// would fail; a new case should keep to that.
struct Choice {
  const char* ado;
  Names installed;
  const char* driver;
};

std::ostream& operator<<(std::ostream& os, const Choice& c) { return os << c.ado << " -> " << c.driver; }

class DriverChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(DriverChoice, TakesTheBestInstalledDriver) {
  // The second list is empty, so no driver of the other bitness plays a part in the choice.
  EXPECT_EQ(Translate(GetParam().ado, {GetParam().installed, {}}).Driver, GetParam().driver);
}

// In the first row a comparison as text would rank "9" above "18" and take ODBC Driver 9. For
// MySQL the version outweighs the text form: 8.0 ANSI beats 5.3 Unicode, though at equal versions
// Unicode wins, as the mysqlprov translation shows. MariaDB's driver serves MySQLProv when no
// MySQL driver is there. 'Oracle ODBC Driver', whose name carries no version, loses to the client
// 21 driver. IBMDADB2 without a copy's name takes the plain DB2 driver before that of DB2COPY1.
// The extension .ACCDB matches *.accdb in either case.
INSTANTIATE_TEST_SUITE_P(
    Lists, DriverChoice,
    ::testing::Values(
        // versions compare as numbers, and the newest family of driver comes first
        Choice{"Provider=SQLOLEDB;Data Source=s",
               {"SQL Server", "ODBC Driver 9 for SQL Server", "ODBC Driver 18 for SQL Server",
                "ODBC Driver 17 for SQL Server", "SQL Server Native Client 11.0"},
               "ODBC Driver 18 for SQL Server"},
        Choice{"Provider=SQLOLEDB;Data Source=s",
               {"SQL Server", "SQL Server Native Client 11.0", "SQL Native Client", "SQL Server Native Client 10.0"},
               "SQL Server Native Client 11.0"},
        Choice{"Provider=SQLOLEDB;Data Source=s", {"SQLite3", "SQL Server"}, "SQL Server"},
        // the driver whose name covers the file's extension
        Choice{"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\a.ACCDB",
               {"Microsoft Access Driver (*.mdb)", "Microsoft Access Driver (*.mdb, *.accdb)"},
               "Microsoft Access Driver (*.mdb, *.accdb)"},
        Choice{"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.mdb", {"Microsoft Access Driver (*.mdb)"},
               "Microsoft Access Driver (*.mdb)"},
        Choice{"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.xls;Extended Properties=\"Excel 8.0\"",
               {"Microsoft Access Driver (*.mdb)", "Microsoft Excel Driver (*.xls)"}, "Microsoft Excel Driver (*.xls)"},
        Choice{"Provider=OraOLEDB.Oracle;Data Source=o",
               {"Oracle ODBC Driver", "Oracle in instantclient_21_3", "Oracle in OraDB19Home1"},
               "Oracle in instantclient_21_3"},
        Choice{"Provider=IBMDADB2;Data Source=d",
               {"IBM DATA SERVER DRIVER for ODBC - C:/clidriver", "IBM DB2 ODBC DRIVER - DB2COPY1", "IBM DB2 ODBC DRIVER"},
               "IBM DB2 ODBC DRIVER"},
        Choice{"Provider=MySQLProv;Data Source=d",
               {"MariaDB ODBC 3.1 Driver", "MySQL ODBC 5.3 Unicode Driver", "MySQL ODBC 8.0 ANSI Driver"},
               "MySQL ODBC 8.0 ANSI Driver"},
        Choice{"Provider=MySQLProv;Data Source=d", {"SQLite3", "MariaDB Unicode"}, "MariaDB Unicode"},
        Choice{"Provider=PGNP.1;Data Source=h", {"PostgreSQL ANSI(x64)", "PostgreSQL Unicode(x64)"},
               "PostgreSQL Unicode(x64)"}));

// psqlODBC's ANSI build binds no wide texts, and every search through it failed: it is never
// chosen, its presence is told when it is all there is, and a string naming it says why not.
TEST(AdoToOdbc, TheAnsiPostgreSqlDriverIsNeverUsedAndSaysWhy) {
  // SQLite3 is there to show that the message keeps to drivers of the provider's own kind: the
  // expected text has its full stop right after the ANSI driver, so nothing can be listed behind
  // it.
  const tOdbcDriverList ansiOnly = {{"PostgreSQL ANSI(x64)", "SQLite3"}, {}};
  try {
    Translate("Provider=PGNP.1;Data Source=h;Password=Secr3t", ansiOnly);
    // FAIL returns from the test body, so if this string were accepted, the second half below
    // would not run.
    FAIL() << "the ANSI driver was taken";
  } catch (const tDbError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Installed but unable to read and bind Unicode texts: 'PostgreSQL ANSI(x64)'."),
              std::string::npos)
        << message;
  }
  try {
    // This call uses the default list, which does hold PostgreSQL Unicode. A driver named in the
    // string is the user's own choice, so it is refused with a reason and not quietly replaced by
    // the better one.
    Translate("Driver={PostgreSQL ANSI};Server=h;PWD=Secr3t");
    FAIL() << "the named ANSI driver was taken";
  } catch (const tDbError& e) {
    // With position 0, rfind can match only at the very start of the message, so a result of 0
    // means that the message begins with this text.
    EXPECT_EQ(std::string(e.what()).rfind("The ODBC driver 'PostgreSQL ANSI' reads and binds no Unicode texts", 0), 0u)
        << e.what();
  }
}

// A failure is a tDbError with its reason; none repeats a password.
std::string FailureOf(const std::string& ado, const tOdbcDriverList& drivers = Drivers()) {
  try {
    // The result is dropped, as only the exception matters here. Any exception other than tDbError
    // passes through and fails the calling test.
    Translate(ado, drivers);
  } catch (const tDbError& e) {
    return e.what();
  }
  // Returned when the string was accepted. None of the expected reasons occurs in this text, so a
  // refusal that did not happen still fails its test.
  return "(no failure)";
}

// The reason is a piece of the message, not the whole of it, so the words around it may change
// without touching the table.
struct BadInput {
  const char* label;
  std::string ado;
  std::string reason;
};

// A report shows at most the first 200 characters; substr stops at the end of a shorter string.
std::ostream& operator<<(std::ostream& os, const BadInput& c) { return os << c.ado.substr(0, 200); }

class AdoToOdbcRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(AdoToOdbcRefuses, WithItsReasonAndNoPassword) {
  std::string message = FailureOf(GetParam().ado);
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  // The search is for this one word, so a case meant to guard a password must have Secr3t in it,
  // or this line proves nothing. Secr3t1 and Secr3t2 contain it and are covered too.
  EXPECT_EQ(message.find("Secr3t"), std::string::npos) << message;
}

// A conflict is reported under the ODBC key that both parts end up as, followed by the keys as
// written: Data Source twice gives Server, Password with PWD gives PWD. Equal values are no
// conflict, as repeated_key_same_value shows. In timeout_without_its_semicolon the value runs on
// to the end and reads "15 Password=Secr3t", so the message cannot repeat it whole, although it
// does quote a harmless 'ten'. The value 99999999999 consists of digits only, but is larger than
// 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Input, AdoToOdbcRefuses,
    ::testing::Values(
        BadInput{"other_provider", "Provider=VFPOLEDB.1;Data Source=c:\\x.dbc;Password=Secr3t",
                 "The provider 'VFPOLEDB.1' is not supported"},
        BadInput{"provider_with_a_blank_inside", "Provider='SQL OLEDB';Password=Secr3t",
                 "The provider 'SQL OLEDB' is not supported"},
        BadInput{"empty_provider", "Provider=;Data Source=Codes;Password=Secr3t", "names an empty provider"},
        BadInput{"provider_holding_parts", "Provider=\"SQLOLEDB;Password=Secr3t\"", "does not hold a provider's name"},
        BadInput{"two_providers", "Provider=SQLOLEDB;Data Source=s;Provider=MSDASQL", "two different providers"},
        BadInput{"repeated_key", "Provider=SQLOLEDB;Data Source=a;Data Source=b",
                 "gives Server two different values (in 'Data Source' and 'Data Source')"},
        BadInput{"key_and_its_odbc_name", "Provider=SQLOLEDB;Password=Secr3t1;PWD=Secr3t2",
                 "gives PWD two different values (in 'Password' and 'PWD')"},
        BadInput{"extended_properties_with_a_provider",
                 "Provider=MSDASQL;Extended Properties=\"Provider=SQLOLEDB;DSN=x;PWD=Secr3t\"",
                 "name a provider of their own"},
        BadInput{"nested_extended_properties",
                 "Extended Properties=\"Extended Properties='DSN=x;PWD=Secr3t'\"", "Extended Properties of their own"},
        BadInput{"timeout_not_a_number", "Data Source=x;Connect Timeout=ten", "not 'ten'"},
        BadInput{"timeout_negative", "Data Source=x;Connect Timeout=-5", "whole number of seconds"},
        BadInput{"timeout_too_large", "Data Source=x;Connect Timeout=99999999999", "whole number of seconds"},
        BadInput{"timeout_without_its_semicolon", "Data Source=x;Connect Timeout=15 Password=Secr3t",
                 "Connect Timeout must be a whole number of seconds"},
        BadInput{"text_files",
                 "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\dir;Extended Properties=\"text;FMT=Delimited\"",
                 "not 'text' files"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AdoToOdbcRefuses, NoInstalledDriverNamesTheProviderAndTheDriversThatWouldServe) {
  // The drivers that would serve are listed in the order in which the choice prefers them, and the
  // unrelated SQLite3 is not mentioned. The whole text is compared, so a new SQL Server driver
  // added to the translator's message must be added here as well.
  EXPECT_EQ(FailureOf("Provider=SQLOLEDB.1;Data Source=srv;Password=Secr3t", {{"SQLite3"}, {}}),
            "No ODBC driver for the provider 'SQLOLEDB.1' (SQL Server) is installed for " + kBits +
                "-bit programs; it would be served by 'ODBC Driver 18 for SQL Server', 'ODBC Driver 17 for SQL "
                "Server', 'SQL Server Native Client 11.0', 'SQL Server'.");
  // An Access driver is installed, but its name covers only *.mdb. For a file ending in .accdb it
  // counts as no driver at all, and the message speaks of .accdb databases and names the one
  // driver that covers them.
  EXPECT_EQ(FailureOf("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\a.accdb",
                      {{"Microsoft Access Driver (*.mdb)"}, {}}),
            "No ODBC driver for the provider 'Microsoft.ACE.OLEDB.12.0' (Access databases (.accdb)) is installed for " +
                kBits + "-bit programs; it would be served by 'Microsoft Access Driver (*.mdb, *.accdb)'.");
}

// A provider or driver of the other bitness is named as such: the 32-bit-only Jet provider in
// the 64-bit build, or a driver installed only for the other bitness.
TEST(AdoToOdbcRefuses, SaysWhatIsInstalledForTheOtherBitnessOnly) {
  // Pointers of 8 bytes mean the 64-bit build, whose other bitness is 32; otherwise the two change
  // places.
  const bool wide = sizeof(void*) == 8;
  // The first list, for this build, has no Access driver, and the one in the second list belongs
  // to the other bitness. The translation therefore still fails, and the second list changes only
  // what the message says.
  std::string message = FailureOf("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\old.mdb",
                                  {{"SQL Server"}, {"Microsoft Access Driver (*.mdb)", "SQL Server"}});
  EXPECT_NE(message.find(std::string("Installed for ") + (wide ? "32" : "64") +
                         "-bit programs only: 'Microsoft Access Driver (*.mdb)'."),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("'SQL Server'"), std::string::npos) << message;  // it serves no Access database
  // Comparing the search with wide checks both directions: the 64-bit build must have this
  // sentence and the 32-bit build must not.
  EXPECT_EQ(message.find("The provider 'Microsoft.Jet.OLEDB.4.0' itself exists only for 32-bit programs.") !=
                std::string::npos,
            wide)
      << message;
  // With both lists empty the 64-bit build must still say it, so the sentence follows from the
  // provider and the build, not from the drivers found.
  message = FailureOf("Provider=MSDAORA;Data Source=o", {{}, {}});
  EXPECT_EQ(message.find("'MSDAORA' itself exists only for 32-bit programs") != std::string::npos, wide) << message;
}

// A 64 KB string, good or broken, is read in one pass: no deep nesting, no quadratic work.
TEST(AdoToOdbc, SixtyFourKilobytesAreTranslatedOrRefusedAndHidden) {
  const std::string big(64 * 1024, 'x');
  // The long value must arrive uncut. The password stays in ConnectionString because the driver
  // needs it, so that string must go through LoggedConnectionString before it is written to a log.
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=" + big + ";Password=Secr3t").ConnectionString,
            "Driver={ODBC Driver 17 for SQL Server};Server=" + big + ";PWD=Secr3t");
  // Each round adds 32 characters, so 2048 rounds reach 65536. The result must be refused for
  // Extended Properties inside Extended Properties, and the logging function, given the same
  // broken string, must still leave out every Secr3t: hiding passwords does not depend on the
  // string being valid.
  std::string nested;
  while (nested.size() < 64 * 1024) nested += "Extended Properties=\"PWD=Secr3t;";
  EXPECT_NE(FailureOf(nested).find("of their own"), std::string::npos);
  std::string hidden = LoggedConnectionString(nested);
  EXPECT_EQ(hidden.find("Secr3t"), std::string::npos);
  // Empty parts are skipped, so a string of nothing but semicolons gives an empty result and no
  // error.
  std::string semicolons(64 * 1024, ';');
  EXPECT_EQ(Translate(semicolons).ConnectionString, "");
  std::string manyKeys, expected;
  // The keys k0, k1, k2 and so on all differ, so none is refused as repeated, and their great
  // number puts the check for repeated keys to work. Unknown keys pass through in their order
  // without a provider, and just the last semicolon goes: "k0=v;k1=v;" becomes "k0=v;k1=v".
  for (int i = 0; manyKeys.size() < 64 * 1024; ++i) {
    std::string part = "k";
    part += std::to_string(i);
    part += "=v";
    manyKeys += part + ";";
    if (!expected.empty()) expected += ";";
    expected += part;
  }
  EXPECT_EQ(Translate(manyKeys).ConnectionString, expected);
}

// The logged text keeps the key of a secret and empties its value, so a reader of the log can
// still see that a password was given.
struct Hidden {
  const char* input;
  const char* logged;
};

std::ostream& operator<<(std::ostream& os, const Hidden& c) { return os << c.input; }

class LoggedConnectionStringOf : public ::testing::TestWithParam<Hidden> {};

TEST_P(LoggedConnectionStringOf, LeavesOutEveryForm) {
  EXPECT_EQ(LoggedConnectionString(GetParam().input), GetParam().logged);
}

// A key need not be exactly Password to be emptied: Old Password, KeystoreSecret and PasswordHint
// are too, while User ID stays. In {se;cr}}et} the semicolon and the doubled brace belong to the
// value, which ends at the last brace; stopping at either of them would leave "cr}}et}" or "et}"
// in the log. Extended Properties that lose a password are written anew, which turns their single
// quotes into double ones, while the Excel row has nothing to hide and keeps its text.
INSTANTIATE_TEST_SUITE_P(
    Forms, LoggedConnectionStringOf,
    ::testing::Values(
        Hidden{"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.accdb;Jet OLEDB:Database Password=s3;User ID=x",
               "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.accdb;Jet OLEDB:Database Password=;User ID=x"},
        Hidden{"Jet OLEDB:New Database Password='n;w';Old Password=o;KeystoreSecret=k;PasswordHint=h",
               "Jet OLEDB:New Database Password=;Old Password=;KeystoreSecret=;PasswordHint="},
        // the translated form, with ODBC's braces
        Hidden{"Driver={ODBC Driver 17 for SQL Server};Server=s;PWD={se;cr}}et};UID=u",
               "Driver={ODBC Driver 17 for SQL Server};Server=s;PWD=;UID=u"},
        Hidden{"Extended Properties='DSN=x;PWD={a;b}'", "Extended Properties=\"DSN=x;PWD=\""},
        Hidden{"Extended Properties=\"Excel 12.0 Xml;HDR=YES\";Data Source=b.xlsx",
               "Extended Properties=\"Excel 12.0 Xml;HDR=YES\";Data Source=b.xlsx"},
        // an unclosed quote runs to the end, and the whole of it is left out
        Hidden{"UID=u;Password=\"a;DSN=x", "UID=u;Password="},
        // a harmless key whose value carries parts of its own shows only its harmless ones
        Hidden{"UID=u;Connect Timeout=15d Properties=\"PWD=in^ner#pw\"", "UID=u;Connect Timeout=\"15d Properties=\""},
        Hidden{"Server='Database=d;PWD=x'", "Server=\"Database=d;PWD=\""}));

// The logged string must read as the same parts: the Extended Properties whose password was
// left out are quoted again with any double quote inside doubled.
TEST(LoggedConnectionString, RequotedExtendedPropertiesKeepTheirParts) {
  // The outer value stands in single quotes, so the double quotes around /a;b.db are single
  // characters in it. Written anew between double quotes, each of them must become two, or the
  // outer value would end right after Database= and the rest would be read as something else.
  const std::string hidden =
      LoggedConnectionString("Extended Properties='Driver=SQLite3;Database=\"/a;b.db\";Pwd=s3cret';UID=u");
  EXPECT_EQ(hidden, "Extended Properties=\"Driver=SQLite3;Database=\"\"/a;b.db\"\";Pwd=\";UID=u");
  // Reading the logged text back must give exactly two parts: the semicolons inside the quotes
  // split nothing, and each doubled quote becomes one again.
  std::vector<tConnectionPart> parts = ParseConnectionString(hidden);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].Value, "Driver=SQLite3;Database=\"/a;b.db\";Pwd=");
  EXPECT_EQ(parts[1].Key, "UID");
}

}  // namespace
}  // namespace vindra
