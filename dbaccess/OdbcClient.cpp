#include "dbaccess/OdbcClient.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>

#include "base/AnsiText.h"
#include "dbaccess/CellText.h"
#include "dbaccess/DataSet.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/TextCodec.h"

namespace vindra {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

namespace {

SQLWCHAR* Wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// The text a driver wrote into `buffer` (`capacity` characters), `length` being the length it
// reported. Drivers bridged from Windows (the SQLite driver under wine) report the length in
// bytes, twice the characters of a Cyrillic name: the text ends at its first NUL, within the
// buffer, whatever the length says.
std::string TextOfWideBuffer(const SQLWCHAR* buffer, SQLSMALLINT length, size_t capacity) {
  const size_t reported = std::clamp<size_t>(length < 0 ? 0 : static_cast<size_t>(length), 0, capacity - 1);
  std::u16string_view text(reinterpret_cast<const char16_t*>(buffer), reported);
  return Utf16ToAnsi(text.substr(0, text.find(u'\0')));
}

// The driver's diagnostic records as a failure: "[state] message" lines, with the state and the
// driver's own code of the first record.
tDbError Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  std::string firstState;
  std::int64_t firstNative = 0;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {};
    SQLWCHAR message[1024] = {};
    SQLINTEGER nativeError = 0;
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &nativeError, message, 1024, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    const std::string stateText = Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(state), 5));
    if (record == 1) {
      firstState = stateText;
      firstNative = nativeError;
    }
    if (!text.empty()) text += "\r\n";
    text += "[" + stateText + "] " + TextOfWideBuffer(message, length, 1024);
  }
  if (text.empty()) return tDbError("ODBC call failed");
  return tDbError(text, firstState, firstNative);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
  if (!SQL_SUCCEEDED(rc)) throw Diagnostics(type, handle);
}

// A source that never answers must not hold the search, or a lookup and the host with it, for
// the driver's own time (often none): the login and every request of the connection other
// than a statement's own work are given a limit, in seconds. Set first, so that a timeout the
// connection string asks for replaces them; a driver that has no such setting keeps its own.
constexpr SQLULEN kDefaultLoginTimeoutSeconds = 15;
constexpr SQLULEN kDefaultConnectionTimeoutSeconds = 30;

void SetDefaultConnectTimeouts(SQLHDBC connection) {
  SQLSetConnectAttrW(connection, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kDefaultLoginTimeoutSeconds), 0);
  SQLSetConnectAttrW(connection, SQL_ATTR_CONNECTION_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(kDefaultConnectionTimeoutSeconds), 0);
}

}  // namespace

// ---------------------------------------------------------------- environment and connection

tOdbcEnvironment::tOdbcEnvironment() {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_)))
    throw tDbError("The ODBC driver manager cannot be used");
  Check(SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, handle_);
}

tOdbcEnvironment::~tOdbcEnvironment() { SQLFreeHandle(SQL_HANDLE_ENV, handle_); }

std::vector<std::string> InstalledOdbcDrivers(const tOdbcEnvironment& environment) {
  std::vector<std::string> names;
  SQLWCHAR name[512];
  SQLWCHAR attributes[1024];  // not used; a longer list is cut, which is no failure
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLRETURN rc = SQLDriversW(environment.Handle(), direction, name, 512, &nameLength, attributes, 1024,
                               &attributesLength);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_ENV, environment.Handle());
    names.push_back(TextOfWideBuffer(name, nameLength, 512));
  }
  return names;
}

#ifdef _WIN32
namespace {

class tRegistryKey {
 public:
  tRegistryKey(HKEY parent, const wchar_t* path, REGSAM access) {
    if (RegOpenKeyExW(parent, path, 0, access, &handle_) != ERROR_SUCCESS) handle_ = nullptr;
  }
  ~tRegistryKey() {
    if (handle_) RegCloseKey(handle_);
  }
  tRegistryKey(const tRegistryKey&) = delete;
  tRegistryKey& operator=(const tRegistryKey&) = delete;
  HKEY Handle() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

// The drivers that one registry view lists, as the driver manager of that bitness reads them.
std::vector<std::string> RegisteredDrivers(REGSAM view) {
  std::vector<std::string> names;
  tRegistryKey key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers", KEY_READ | view);
  if (!key.Handle()) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD length = 512;
    LONG rc = RegEnumValueW(key.Handle(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;  // a name longer than any driver's
    names.push_back(Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(name), length)));
  }
  return names;
}

}  // namespace

std::vector<std::string> OdbcDriversOfOtherBitnessOnly() {
  const bool wide = sizeof(void*) == 8;
  // On 32-bit Windows both views are the one list, and nothing is left over.
  std::vector<std::string> own = RegisteredDrivers(wide ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
  std::vector<std::string> other = RegisteredDrivers(wide ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
  std::erase_if(other, [&](const std::string& name) {
    return std::any_of(own.begin(), own.end(), [&](const std::string& mine) { return SameText(mine, name); });
  });
  return other;
}
#else
std::vector<std::string> OdbcDriversOfOtherBitnessOnly() { return {}; }
#endif

tOdbcConnection::tOdbcConnection(const tOdbcEnvironment& environment, const std::string& connectionString,
                                 std::optional<unsigned> loginTimeoutSeconds) {
  Check(SQLAllocHandle(SQL_HANDLE_DBC, environment.Handle(), &handle_), SQL_HANDLE_ENV, environment.Handle());
  try {
    SetDefaultConnectTimeouts(handle_);
    // Asked before connecting, so the driver can open the source read-only.
    SQLSetConnectAttrW(handle_, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    // The connection string's own timeout, set last. A driver that cannot keep to one
    // connects without it, as it would without the setting.
    if (loginTimeoutSeconds)
      SQLSetConnectAttrW(handle_, SQL_ATTR_LOGIN_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(*loginTimeoutSeconds)), 0);
    std::u16string text = AnsiToUtf16(connectionString);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    Check(SQLDriverConnectW(handle_, nullptr, Wide(text), static_cast<SQLSMALLINT>(text.size()), out, 1024,
                            &outLength, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, handle_);
    connected_ = true;
  } catch (...) {
    SQLFreeHandle(SQL_HANDLE_DBC, handle_);
    throw;
  }
}

tOdbcConnection::~tOdbcConnection() {
  try {
    Disconnect();
  } catch (const tDbError&) {
    // A connection that went away is released all the same.
  }
  SQLFreeHandle(SQL_HANDLE_DBC, handle_);
}

void tOdbcConnection::Disconnect() {
  if (!connected_) return;
  connected_ = false;
  Check(SQLDisconnect(handle_), SQL_HANDLE_DBC, handle_);
}

// ---------------------------------------------------------------- statement

struct tOdbcStatement::tColumnReader {
  SQLSMALLINT sqlType;
  tFieldType fieldType;
  int scale;
};

tOdbcStatement::tOdbcStatement(const tOdbcConnection& connection) {
  Check(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &handle_), SQL_HANDLE_DBC, connection.Handle());
}

tOdbcStatement::~tOdbcStatement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }

// Marks a blocking driver call of the statement for Cancel. A cancel asked between calls acts
// as closing the cursor, racing the thread that reads from it (drivers free their results
// twice), so Cancel reaches the driver only while such a call runs; the fetch loop's gate
// stops the statement between calls.
class tOdbcStatement::tDriverCall {
 public:
  explicit tDriverCall(tOdbcStatement& statement) : statement_(statement) { Set(true); }
  ~tDriverCall() { Set(false); }
  tDriverCall(const tDriverCall&) = delete;
  tDriverCall& operator=(const tDriverCall&) = delete;

 private:
  void Set(bool running) {
    std::lock_guard lock(statement_.callMutex_);
    statement_.inDriverCall_ = running;
  }
  tOdbcStatement& statement_;
};

void tOdbcStatement::Cancel() noexcept {
  std::lock_guard lock(callMutex_);
  if (inDriverCall_) SQLCancel(handle_);
}

void tOdbcStatement::Prepare(const std::string& sql) {
  std::u16string text = AnsiToUtf16(sql);
  Check(SQLPrepareW(handle_, Wide(text), static_cast<SQLINTEGER>(text.size())), SQL_HANDLE_STMT, handle_);
}

void tOdbcStatement::BindTexts(const std::vector<std::string>& values) {
  paramValues_.clear();
  paramLengths_.assign(values.size(), 0);
  for (const std::string& value : values) paramValues_.push_back(AnsiToUtf16(value));
  for (size_t i = 0; i < values.size(); ++i) {
    std::u16string& value = paramValues_[i];
    paramLengths_[i] = static_cast<long long>(value.size() * sizeof(SQLWCHAR));
    SQLRETURN rc = SQLBindParameter(handle_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                    SQL_WVARCHAR, value.empty() ? 1 : value.size(), 0, Wide(value),
                                    static_cast<SQLLEN>(paramLengths_[i]),
                                    reinterpret_cast<SQLLEN*>(&paramLengths_[i]));
    if (!SQL_SUCCEEDED(rc)) throw tBindError(static_cast<int>(i), Diagnostics(SQL_HANDLE_STMT, handle_));
  }
}

void tOdbcStatement::Execute() {
  SQLRETURN rc;
  {
    tDriverCall call(*this);
    rc = SQLExecute(handle_);
  }
  if (rc != SQL_NO_DATA) Check(rc, SQL_HANDLE_STMT, handle_);
}

namespace {

tFieldType FieldTypeOf(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_BIT: return tFieldType::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return tFieldType::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return tFieldType::Decimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return tFieldType::Float;
    case SQL_TYPE_DATE:
    case SQL_DATE: return tFieldType::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME: return tFieldType::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return tFieldType::DateTime;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return tFieldType::Memo;
    default: return tFieldType::Text;
  }
}

bool IsBinary(SQLSMALLINT sqlType) {
  return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

std::int64_t TicksOf(int hour, int minute, int second) {
  return ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * kTicksPerSecond;
}

}  // namespace

void tOdbcStatement::DefineFields(tDataSet& target) {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(handle_, &count), SQL_HANDLE_STMT, handle_);
  std::vector<tFieldDef> defs;
  readers_.clear();
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeColW(handle_, i, name, 256, &nameLength, &sqlType, &size, &digits, &nullable), SQL_HANDLE_STMT,
          handle_);
    tFieldDef def;
    def.Name = TextOfWideBuffer(name, nameLength, 256);
    def.Type = FieldTypeOf(sqlType);
    def.Scale = def.Type == tFieldType::Decimal ? std::max<int>(digits, 0) : 0;
    readers_.push_back({sqlType, def.Type, def.Scale});
    defs.push_back(def);
  }
  target.BeginFill(defs);
}

namespace {

// UTF-16 that is plain ASCII written as bytes; false (nothing promised about `out`) otherwise.
bool CopyAscii(const SQLWCHAR* wide, size_t count, char* out) {
  for (size_t i = 0; i < count; ++i) {
    if (wide[i] >= 0x80) return false;
    out[i] = static_cast<char>(wide[i]);
  }
  return true;
}

}  // namespace

bool tOdbcStatement::ReadText(unsigned short column, tColumn& target) {
  wide_.clear();
  SQLWCHAR chunk[2048];
  SQLWCHAR* buffer = chunk;
  size_t room = sizeof chunk / sizeof(SQLWCHAR) - 1;  // one place for the terminator
  std::u16string rest;
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(handle_, column, SQL_C_WCHAR, buffer, static_cast<SQLLEN>((room + 1) * sizeof(SQLWCHAR)),
                              &indicator);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, handle_);
    if (indicator == SQL_NULL_DATA) return false;
    bool partial = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / sizeof(SQLWCHAR) > room;
    size_t got = partial ? room : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
    if (!partial && wide_.empty()) {
      // The usual case, a short text in one piece: straight into the column when it is ASCII.
      char* out = target.BeginText(got);
      if (CopyAscii(buffer, got, out)) {
        target.EndText(got);
        return true;
      }
    }
    wide_.append(reinterpret_cast<const char16_t*>(buffer), got);
    if (!partial) break;
    if (indicator != SQL_NO_TOTAL && buffer == chunk) {
      // A long text whose length is known: the rest in one piece. Drivers may convert all
      // that remains on every call, so small pieces would cost the square of the length.
      room = static_cast<size_t>(indicator) / sizeof(SQLWCHAR) - got;
      rest.resize(room + 1);
      buffer = reinterpret_cast<SQLWCHAR*>(rest.data());
    }
  }
  narrow_.clear();
  AppendUtf16AsAnsi(wide_, narrow_);
  target.AppendText(narrow_);
  return true;
}

void tOdbcStatement::ReadBytes(unsigned short column, std::string& out) {
  out.clear();
  cellIsNull_ = false;
  char chunk[8192];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(handle_, column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
    if (rc == SQL_NO_DATA) return;
    Check(rc, SQL_HANDLE_STMT, handle_);
    if (indicator == SQL_NULL_DATA) {
      cellIsNull_ = true;
      return;
    }
    bool partial = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > sizeof chunk;
    out.append(chunk, partial ? sizeof chunk : static_cast<size_t>(indicator));
    if (!partial) return;
  }
}

void tOdbcStatement::ReadCell(const tColumnReader& reader, tColumn& column) {
  SQLUSMALLINT index = static_cast<SQLUSMALLINT>(&reader - readers_.data() + 1);
  SQLLEN indicator = 0;
  auto get = [&](SQLSMALLINT cType, void* value, SQLLEN size) {
    Check(SQLGetData(handle_, index, cType, value, size, &indicator), SQL_HANDLE_STMT, handle_);
    return indicator != SQL_NULL_DATA;
  };
  switch (reader.fieldType) {
    case tFieldType::Integer:
    case tFieldType::Boolean: {
      SQLBIGINT value = 0;
      if (get(SQL_C_SBIGINT, &value, sizeof value)) column.AppendNumber(reader.fieldType == tFieldType::Boolean ? value != 0 : value);
      else column.AppendNull();
      return;
    }
    case tFieldType::Float: {
      double value = 0;
      if (get(SQL_C_DOUBLE, &value, sizeof value)) column.AppendFloat(value);
      else column.AppendNull();
      return;
    }
    case tFieldType::Decimal: {
      char text[128] = {};
      if (!get(SQL_C_CHAR, text, sizeof text)) {
        column.AppendNull();
        return;
      }
      std::int64_t scaled = 0;
      if (!ParseScaledDecimal(text, reader.scale, scaled))
        throw tDbError("The value '" + std::string(text) + "' of a numeric column is not a number that fits");
      column.AppendNumber(scaled);
      return;
    }
    case tFieldType::Date: {
      SQL_DATE_STRUCT d{};
      if (get(SQL_C_TYPE_DATE, &d, sizeof d)) column.AppendNumber(DaysFromCivil({d.year, d.month, d.day}));
      else column.AppendNull();
      return;
    }
    case tFieldType::Time: {
      SQL_TIME_STRUCT t{};
      if (get(SQL_C_TYPE_TIME, &t, sizeof t)) column.AppendNumber(TicksOf(t.hour, t.minute, t.second));
      else column.AppendNull();
      return;
    }
    case tFieldType::DateTime: {
      SQL_TIMESTAMP_STRUCT s{};
      if (get(SQL_C_TYPE_TIMESTAMP, &s, sizeof s))
        column.AppendNumber(DaysFromCivil({s.year, s.month, s.day}) * kTicksPerDay + TicksOf(s.hour, s.minute, s.second) +
                            s.fraction / 100000);  // nanoseconds to ticks of 1/10000 s
      else column.AppendNull();
      return;
    }
    case tFieldType::Text:
    case tFieldType::Memo:
      if (IsBinary(reader.sqlType)) {
        ReadBytes(index, narrow_);
        if (cellIsNull_) column.AppendNull();
        else column.AppendText(narrow_);
        return;
      }
      if (!ReadText(index, column)) column.AppendNull();
      return;
  }
}

tFetchEnd tOdbcStatement::FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit) {
  DefineFields(target);
  if (readers_.empty()) {  // a statement without a result set
    target.EndFill();
    return tFetchEnd::Complete;
  }
  tFetchEnd end = tFetchEnd::Complete;
  try {
    for (std::size_t rows = 0;; ++rows) {
      if (gate && !gate()) {
        target.Close();
        SQLCloseCursor(handle_);
        return tFetchEnd::Stopped;
      }
      SQLRETURN rc;
      {
        tDriverCall call(*this);
        rc = SQLFetch(handle_);
      }
      if (rc == SQL_NO_DATA) break;
      Check(rc, SQL_HANDLE_STMT, handle_);
      if (rows == rowLimit) {  // one row beyond the bound tells that the result was cut
        end = tFetchEnd::Cut;
        SQLCloseCursor(handle_);
        break;
      }
      for (const tColumnReader& reader : readers_) ReadCell(reader, target.Field(&reader - readers_.data()).Column());
    }
  } catch (...) {
    target.Close();  // a half-read row must not stay behind
    throw;
  }
  target.EndFill();
  return end;
}

}  // namespace vindra
