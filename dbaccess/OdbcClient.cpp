#include "dbaccess/OdbcClient.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "base/AnsiText.h"
#include "dbaccess/AdoConnectionString.h"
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
constexpr SQLULEN kDefaultLoginTimeoutSeconds = kDefaultOdbcLoginTimeoutSeconds;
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

tOdbcTransaction::tOdbcTransaction(const tOdbcConnection& connection) : connection_(connection.Handle()) {
  SQLUSMALLINT capable = SQL_TC_ALL;
  if (SQL_SUCCEEDED(SQLGetInfoW(connection_, SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr)) &&
      capable == SQL_TC_NONE)
    return;
  Check(SQLSetConnectAttrW(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, connection_);
  holds_ = true;
}

tOdbcTransaction::~tOdbcTransaction() {
  if (holds_) SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
}

// ---------------------------------------------------------------- statement

// How a column's cells are read: the C type asked of the driver and what is made of it.
enum class tCellRead {
  Integer,      // 64-bit integer
  Bit,          // 64-bit integer, any value but 0 true
  Double,       // 8-byte float
  Single,       // 4-byte float, widened through its shortest text
  DecimalText,  // exact, from the driver's text; held as text when it does not fit 64 bits
  BooleanText,  // a driver that writes Booleans as text ("1", "t", "true"...)
  // Dates, times and date-times from the driver's text, which tells what its structures hide:
  // PostgreSQL's infinity became today, MariaDB's zero date null, a TIME beyond a day a failure.
  DateText,
  TimeText,
  DateTimeText,
  Text,
  Binary,       // only whether there is a value
};

struct tOdbcStatement::tColumnReader {
  SQLUSMALLINT index;
  tCellRead read;
  tFieldType fieldType;
  int scale;
};

tOdbcStatement::tOdbcStatement(const tOdbcConnection& connection) {
  Check(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &handle_), SQL_HANDLE_DBC, connection.Handle());
}

tOdbcStatement::~tOdbcStatement() {
  // No driver call runs any more: a repeating canceller has ended or ends at once.
  if (canceller_.joinable()) canceller_.join();
  SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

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
    if (!running) statement_.callEnded_.notify_all();
  }
  tOdbcStatement& statement_;
};

void tOdbcStatement::Cancel() noexcept {
  std::lock_guard lock(callMutex_);
  if (!inDriverCall_) return;
  SQLCancel(handle_);
  if (canceller_.joinable()) return;  // one repeater a statement: a stop ends its search
  try {
    canceller_ = std::thread([this] {
      std::unique_lock held(callMutex_);
      while (!callEnded_.wait_for(held, std::chrono::milliseconds(200), [this] { return !inDriverCall_; }))
        SQLCancel(handle_);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the one cancel sent above stands alone.
  }
}

void tOdbcStatement::Prepare(const std::string& sql) {
  std::u16string text = AnsiToUtf16(sql);
  Check(SQLPrepareW(handle_, Wide(text), static_cast<SQLINTEGER>(text.size())), SQL_HANDLE_STMT, handle_);
}

void tOdbcStatement::DescribeResult() {
  SQLSMALLINT columns = 0;
  Check(SQLNumResultCols(handle_, &columns), SQL_HANDLE_STMT, handle_);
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

bool IsCharacterType(SQLSMALLINT sqlType) {
  return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR;
}

// Booleans written as text: psqlODBC sends PostgreSQL's bool as "1"/"0" (or "-1" when asked).
bool BooleanOfText(std::string_view text, bool& value) {
  for (const char* yes : {"1", "-1", "t", "true", "y", "yes"})
    if (SameText(text, yes)) return value = true;
  for (const char* no : {"0", "f", "false", "n", "no"})
    if (SameText(text, no)) {
      value = false;
      return true;
    }
  return false;
}

}  // namespace

// A driver's description of a column to a field and a way of reading it. Only a few columns
// need a second look at their description: unsigned BIGINTs, which go beyond a signed 64-bit
// integer, and PostgreSQL's bool, which psqlODBC describes as text.
tOdbcStatement::tColumnReader tOdbcStatement::ReaderOf(SQLUSMALLINT column, SQLSMALLINT sqlType, SQLSMALLINT digits) {
  auto reader = [column](tCellRead read, tFieldType type, int scale = 0) {
    return tColumnReader{column, read, type, scale};
  };
  switch (sqlType) {
    case SQL_BIT: return reader(tCellRead::Bit, tFieldType::Boolean);
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: return reader(tCellRead::Integer, tFieldType::Integer);
    case SQL_BIGINT: {
      SQLLEN isUnsigned = SQL_FALSE;
      SQLColAttributeW(handle_, column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
      if (isUnsigned == SQL_TRUE) return reader(tCellRead::DecimalText, tFieldType::Decimal);
      return reader(tCellRead::Integer, tFieldType::Integer);
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC: return reader(tCellRead::DecimalText, tFieldType::Decimal, std::max<int>(digits, 0));
    case SQL_REAL: return reader(tCellRead::Single, tFieldType::Float);
    case SQL_FLOAT:
    case SQL_DOUBLE: return reader(tCellRead::Double, tFieldType::Float);
    case SQL_TYPE_DATE:
    case SQL_DATE: return reader(tCellRead::DateText, tFieldType::Date);
    case SQL_TYPE_TIME:
    case SQL_TIME: return reader(tCellRead::TimeText, tFieldType::Time);
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return reader(tCellRead::DateTimeText, tFieldType::DateTime);
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return reader(tCellRead::Text, tFieldType::Memo);
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return reader(tCellRead::Binary, tFieldType::Blob);
    default: break;
  }
  if (IsCharacterType(sqlType)) {
    SQLWCHAR name[64] = {};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLColAttributeW(handle_, column, SQL_DESC_TYPE_NAME, name, sizeof name, &length, nullptr))) {
      const std::string typeName = TextOfWideBuffer(name, static_cast<SQLSMALLINT>(length / sizeof(SQLWCHAR)), 64);
      if (SameText(typeName, "bool") || SameText(typeName, "boolean"))
        return reader(tCellRead::BooleanText, tFieldType::Boolean);
    }
  }
  return reader(tCellRead::Text, tFieldType::Text);
}

void tOdbcStatement::DefineFields(tDataSet& target) {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(handle_, &count), SQL_HANDLE_STMT, handle_);
  std::vector<tFieldDef> defs;
  readers_.clear();
  notes_.clear();
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeColW(handle_, i, name, 256, &nameLength, &sqlType, &size, &digits, &nullable), SQL_HANDLE_STMT,
          handle_);
    tColumnReader reader = ReaderOf(i, sqlType, digits);
    tFieldDef def{TextOfWideBuffer(name, nameLength, 256), reader.fieldType, reader.scale};
    notes_.push_back({def.Name, FieldTypeName(def.Type), "", 0});
    readers_.push_back(reader);
    defs.push_back(def);
  }
  target.BeginFill(defs);
}

std::vector<tFetchNote> tOdbcStatement::Notes() const {
  std::vector<tFetchNote> notes;
  for (const tFetchNote& note : notes_)
    if (note.Count > 0) notes.push_back(note);
  return notes;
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

bool tOdbcStatement::ReadAsciiText(SQLUSMALLINT column, std::string& out) {
  out.clear();
  char chunk[128];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(handle_, column, SQL_C_CHAR, chunk, sizeof chunk, &indicator);
    if (rc == SQL_NO_DATA) return true;  // the rest of a text read in pieces
    Check(rc, SQL_HANDLE_STMT, handle_);
    if (indicator == SQL_NULL_DATA) return false;
    const bool partial = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) >= sizeof chunk;
    out.append(chunk, partial ? sizeof chunk - 1 : static_cast<size_t>(indicator));
    if (!partial) return true;
  }
}

void tOdbcStatement::HoldAsText(const tColumnReader& reader, std::string_view text, tColumn& column) {
  column.AppendHeldText(text);
  tFetchNote& note = notes_[reader.index - 1];
  if (note.Count++ == 0) note.FirstValue = text;
}

bool tOdbcStatement::ReadValue(const tColumnReader& reader, SQLSMALLINT cType, void* value, long long size,
                               tColumn& column, bool& held) {
  held = false;
  SQLLEN indicator = 0;
  SQLRETURN rc = SQLGetData(handle_, reader.index, cType, value, static_cast<SQLLEN>(size), &indicator);
  if (SQL_SUCCEEDED(rc)) return indicator != SQL_NULL_DATA;
  tDbError failure = Diagnostics(SQL_HANDLE_STMT, handle_);
  // A value out of the C type's range or in no form it takes (class 22: a date of year 0, a
  // number beyond 64 bits) is the value's trouble, not the search's: it shows as text.
  if (failure.SqlState.rfind("22", 0) != 0 && failure.SqlState != "07006") throw failure;
  if (!ReadAsciiText(reader.index, narrow_)) return false;
  HoldAsText(reader, narrow_, column);
  held = true;
  return true;
}

void tOdbcStatement::ReadCell(const tColumnReader& reader, tColumn& column) {
  bool held = false;
  switch (reader.read) {
    case tCellRead::Integer:
    case tCellRead::Bit: {
      SQLBIGINT value = 0;
      if (!ReadValue(reader, SQL_C_SBIGINT, &value, sizeof value, column, held)) column.AppendNull();
      else if (!held) column.AppendNumber(reader.read == tCellRead::Bit ? value != 0 : value);
      return;
    }
    case tCellRead::Double: {
      double value = 0;
      if (!ReadValue(reader, SQL_C_DOUBLE, &value, sizeof value, column, held)) column.AppendNull();
      else if (!held) column.AppendFloat(value);
      return;
    }
    case tCellRead::Single: {
      float value = 0;
      if (!ReadValue(reader, SQL_C_FLOAT, &value, sizeof value, column, held)) column.AppendNull();
      else if (!held) column.AppendFloat(WidenFloat(value));
      return;
    }
    case tCellRead::DecimalText: {
      if (!ReadAsciiText(reader.index, narrow_)) {
        column.AppendNull();
        return;
      }
      std::int64_t scaled = 0;
      if (!PlainDecimalText(narrow_, reader.scale, plain_)) HoldAsText(reader, narrow_, column);
      else if (ScaledFromPlainDecimal(plain_, reader.scale, scaled)) column.AppendNumber(scaled);
      else column.AppendHeldText(plain_);  // exact, only wider than 64 bits: no note
      return;
    }
    case tCellRead::BooleanText: {
      bool value = false;
      if (!ReadAsciiText(reader.index, narrow_)) column.AppendNull();
      else if (BooleanOfText(narrow_, value)) column.AppendNumber(value);
      else HoldAsText(reader, narrow_, column);
      return;
    }
    case tCellRead::DateText:
    case tCellRead::TimeText:
    case tCellRead::DateTimeText: {
      if (!ReadAsciiText(reader.index, narrow_)) {
        column.AppendNull();
        return;
      }
      std::int64_t value = 0;
      const bool parsed = reader.read == tCellRead::DateText   ? ParseDateText(narrow_, value)
                          : reader.read == tCellRead::TimeText ? ParseTimeText(narrow_, value)
                                                               : ParseDateTimeText(narrow_, value);
      if (parsed) column.AppendNumber(value);
      else HoldAsText(reader, narrow_, column);
      return;
    }
    case tCellRead::Text:
      if (!ReadText(reader.index, column)) column.AppendNull();
      return;
    case tCellRead::Binary: {
      // One byte asked for: the driver tells null or not without handing over the value.
      unsigned char first = 0;
      SQLLEN indicator = 0;
      SQLRETURN rc = SQLGetData(handle_, reader.index, SQL_C_BINARY, &first, sizeof first, &indicator);
      if (rc != SQL_NO_DATA) Check(rc, SQL_HANDLE_STMT, handle_);
      if (rc != SQL_NO_DATA && indicator == SQL_NULL_DATA) column.AppendNull();
      else column.AppendNumber(0);
      return;
    }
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
      for (const tColumnReader& reader : readers_) ReadCell(reader, target.Field(reader.index - 1).Column());
    }
  } catch (...) {
    target.Close();  // a half-read row must not stay behind
    throw;
  }
  target.EndFill();
  return end;
}

}  // namespace vindra
