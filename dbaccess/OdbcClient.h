#pragma once
// The ODBC binding: the driver manager (odbc32 on Windows, unixODBC elsewhere) through its
// wide calls, texts converted to the system's code page. One owner per handle.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dbaccess/Cancellation.h"
#include "dbaccess/Fetch.h"

namespace vindra {

class tDataSet;

// Handles are kept opaque here so that users of the binding need no ODBC header.
using tOdbcHandle = void*;

class tOdbcEnvironment {
 public:
  tOdbcEnvironment();
  ~tOdbcEnvironment();
  tOdbcEnvironment(const tOdbcEnvironment&) = delete;
  tOdbcEnvironment& operator=(const tOdbcEnvironment&) = delete;
  tOdbcHandle Handle() const { return handle_; }

 private:
  tOdbcHandle handle_ = nullptr;
};

// The names of the ODBC drivers installed for programs of this build's bitness, as the driver
// manager lists them (SQLDrivers).
std::vector<std::string> InstalledOdbcDrivers(const tOdbcEnvironment& environment);
// The names of the drivers installed for the other bitness only (64-bit Windows keeps two
// lists); empty where there is one list. Read from the registry, never fails.
std::vector<std::string> OdbcDriversOfOtherBitnessOnly();

// A read-only connection made with an ODBC connection string (no prompt). A login timeout,
// when given, is set just before connecting and so outlasts any default set before it.
class tOdbcConnection {
 public:
  tOdbcConnection(const tOdbcEnvironment& environment, const std::string& connectionString,
                  std::optional<unsigned> loginTimeoutSeconds = std::nullopt);
  ~tOdbcConnection();
  tOdbcConnection(const tOdbcConnection&) = delete;
  tOdbcConnection& operator=(const tOdbcConnection&) = delete;
  tOdbcHandle Handle() const { return handle_; }
  void Disconnect();

 private:
  tOdbcHandle handle_ = nullptr;
  bool connected_ = false;
};

// A unit of work that keeps nothing: from its start the connection's statements run in one
// transaction, which is rolled back when it ends, so a statement that changes data (an insert
// with a returned row, a function with side effects) leaves the source as it was. A driver
// that cannot give up autocommit (one without transactions, such as the file drivers) works
// as before, read-only as the connection asked.
class tOdbcTransaction {
 public:
  explicit tOdbcTransaction(const tOdbcConnection& connection);
  // Rolls back; a connection that went away loses the work all the same.
  ~tOdbcTransaction();
  tOdbcTransaction(const tOdbcTransaction&) = delete;
  tOdbcTransaction& operator=(const tOdbcTransaction&) = delete;
  bool Holds() const { return holds_; }

 private:
  tOdbcHandle connection_;
  bool holds_ = false;
};

class tOdbcStatement : public tCancellable {
 public:
  explicit tOdbcStatement(const tOdbcConnection& connection);
  ~tOdbcStatement() override;
  tOdbcStatement(const tOdbcStatement&) = delete;
  tOdbcStatement& operator=(const tOdbcStatement&) = delete;

  // `sql` with positional markers, in the system's code page.
  void Prepare(const std::string& sql);
  // Asks for the prepared statement's result columns. Some drivers (psqlODBC) send nothing to
  // the server at the prepare; asked for the columns, they have the server describe the
  // statement and report what it refuses.
  void DescribeResult();
  // Input parameters of string type; a value the driver refuses throws tBindError.
  void BindTexts(const std::vector<std::string>& values);
  void Execute();
  // Defines the target's fields from the result columns and appends every row, or the first
  // `rowLimit`; `gate` is asked before each row.
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit);
  // Stops a driver call of this statement running on another thread; does nothing between
  // calls, where a cancel would close the cursor under the running thread's feet. A server
  // ignores a cancel that reaches it before the statement does (PostgreSQL's backend while it
  // waits for the statement, MariaDB's KILL QUERY with no query yet), so the cancel is sent
  // again every 200 ms, from a thread of the statement's own, until the call ends.
  void Cancel() noexcept override;
  // The columns of the last fetch whose values could not all be read as their type.
  std::vector<tFetchNote> Notes() const;

 private:
  struct tColumnReader;
  class tDriverCall;
  void DefineFields(tDataSet& target);
  tColumnReader ReaderOf(unsigned short column, short sqlType, short digits);
  void ReadCell(const tColumnReader& reader, class tColumn& column);
  // Reads a text cell into the column; false when it is null.
  bool ReadText(unsigned short column, class tColumn& target);
  // Reads a cell as the driver writes it in ASCII (numbers, times, Booleans); false when null.
  bool ReadAsciiText(unsigned short column, std::string& out);
  // Reads a cell into a value of C type `cType`; false when null. A value the driver cannot
  // convert to it is read as text and held so, with a note (see HoldAsText).
  bool ReadValue(const tColumnReader& reader, short cType, void* value, long long size, class tColumn& column,
                 bool& held);
  // Keeps the text of a value that is not what its column's type can hold, and notes it.
  void HoldAsText(const tColumnReader& reader, std::string_view text, class tColumn& column);

  tOdbcHandle handle_ = nullptr;
  std::vector<tColumnReader> readers_;
  std::vector<tFetchNote> notes_;  // one a column
  std::vector<std::u16string> paramValues_;
  std::vector<long long> paramLengths_;
  std::u16string wide_;
  std::string narrow_;
  std::string plain_;
  std::mutex callMutex_;  // orders Cancel against the start and end of a driver call
  bool inDriverCall_ = false;
  std::condition_variable callEnded_;
  std::thread canceller_;  // repeats a cancel while the call it was asked for runs
};

}  // namespace vindra
