#pragma once
// The Firebird/InterBase binding: the client library loaded at run time, and one owner per
// handle (connection, transaction, statement), each releasing its handle on every way out.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/DynamicLibrary.h"
#include "base/TextList.h"
#include "dbaccess/Cancellation.h"
#include "dbaccess/FbApi.h"
#include "dbaccess/Fetch.h"

namespace vindra {

class tDataSet;

class tFbClientLibrary {
 public:
  // The library loaded once per process: fbclient.dll then gds32.dll on Windows,
  // libfbclient.so.2 elsewhere. Throws tDbError when none loads.
  static const tFbClientLibrary& Instance();

  fb::isc_attach_database_t attach_database = nullptr;
  fb::isc_detach_database_t detach_database = nullptr;
  fb::isc_start_transaction_t start_transaction = nullptr;
  fb::isc_rollback_transaction_t rollback_transaction = nullptr;
  fb::isc_dsql_allocate_statement_t dsql_allocate_statement = nullptr;
  fb::isc_dsql_prepare_t dsql_prepare = nullptr;
  fb::isc_dsql_describe_t dsql_describe = nullptr;
  fb::isc_dsql_describe_t dsql_describe_bind = nullptr;
  fb::isc_dsql_execute_t dsql_execute = nullptr;
  fb::isc_dsql_fetch_t dsql_fetch = nullptr;
  fb::isc_dsql_free_statement_t dsql_free_statement = nullptr;
  fb::isc_open_blob2_t open_blob2 = nullptr;
  fb::isc_get_segment_t get_segment = nullptr;
  fb::isc_close_blob_t close_blob = nullptr;
  fb::fb_interpret_t interpret = nullptr;
  fb::fb_cancel_operation_t cancel_operation = nullptr;  // absent before Firebird 2.5
  fb::fb_sqlstate_t sqlstate = nullptr;                  // absent before Firebird 2.5

 private:
  explicit tFbClientLibrary(DynamicLibrary library);
  DynamicLibrary library_;
};

// A status vector; Check throws tDbError with the client's texts when the call failed.
class tFbStatus {
 public:
  fb::ISC_STATUS* get() { return vector_; }
  bool Failed() const { return vector_[0] == 1 && vector_[1] != 0; }
  fb::ISC_STATUS Code() const { return vector_[1]; }
  void Check(const tFbClientLibrary& lib);
  std::string Text(const tFbClientLibrary& lib) const;

 private:
  fb::ISC_STATUS vector_[fb::kStatusLength] = {};
};

// Seconds the client waits for a server to answer a connection when the parameters name no
// connect_timeout: the client's own default (minutes) would hold a lookup, and the host with
// it, as long as that against a server that accepts the connection and never answers.
inline constexpr int kDefaultConnectTimeoutSeconds = 15;

// Connection parameters by name (user_name, password, lc_ctype, sql_role_name, sql_dialect,
// num_buffers, connect_timeout, dummy_packet_interval, process_name, auth_plugin_list; an
// "isc_dpb_" prefix is allowed) to the database parameter buffer, with connect_timeout
// kDefaultConnectTimeoutSeconds unless they name one. Throws tDbError on a name the client
// does not take.
std::string BuildDatabaseParameterBuffer(const TextList& params);

// Whether a connection parameter of that name may be written to the log with its value: a
// name the binding takes (in any spelling it accepts: letter case, blanks around, the
// "isc_dpb_" prefix) other than the password. The one place that decides it: whatever writes
// connection parameters to the log or a message masks every other value, so a secret under a
// name nobody foresaw (a misspelt or encrypted password) never shows.
bool IsHarmlessParam(std::string_view name);

class tFbConnection : public tCancellable {
 public:
  tFbConnection(const tFbClientLibrary& lib, const std::string& database, const TextList& params);
  ~tFbConnection() override;
  tFbConnection(const tFbConnection&) = delete;
  tFbConnection& operator=(const tFbConnection&) = delete;

  void Detach();
  void Cancel() noexcept override;

  const tFbClientLibrary& Lib() const { return lib_; }
  fb::FB_API_HANDLE* Handle() { return &handle_; }
  // Texts travel in UTF-8 when the connection's character set is UTF8 (or UNICODE_FSS).
  bool Utf8() const { return utf8_; }
  unsigned short Dialect() const { return dialect_; }

 private:
  const tFbClientLibrary& lib_;
  fb::FB_API_HANDLE handle_{};
  bool utf8_ = false;
  unsigned short dialect_ = fb::SQL_DIALECT_V6;
};

// Read committed, record version, no wait, read only; rolled back when it ends.
class tFbTransaction {
 public:
  explicit tFbTransaction(tFbConnection& connection);
  ~tFbTransaction();
  tFbTransaction(const tFbTransaction&) = delete;
  tFbTransaction& operator=(const tFbTransaction&) = delete;

  fb::FB_API_HANDLE* Handle() { return &handle_; }

 private:
  tFbConnection& connection_;
  fb::FB_API_HANDLE handle_{};
};

// One SQL descriptor area with a buffer per column.
class tFbSqlda {
 public:
  explicit tFbSqlda(int count);
  fb::XSQLDA* get() { return reinterpret_cast<fb::XSQLDA*>(storage_.data()); }
  fb::XSQLVAR& Var(int i) { return get()->sqlvar[i]; }
  int Count() { return get()->sqld; }
  int Allocated() { return get()->sqln; }
  // Gives every described column a data buffer and a null indicator.
  void AllocateBuffers();

 private:
  std::vector<std::int64_t> storage_;  // 8-byte aligned
  std::vector<std::vector<std::int64_t>> buffers_;
  std::vector<fb::ISC_SHORT> indicators_;
};

class tFbStatement {
 public:
  tFbStatement(tFbConnection& connection, tFbTransaction& transaction);
  ~tFbStatement();
  tFbStatement(const tFbStatement&) = delete;
  tFbStatement& operator=(const tFbStatement&) = delete;

  // `sql` with positional markers, in the system's code page.
  void Prepare(const std::string& sql);
  int ParameterCount();
  // Values in the system's code page, bound as text; the server converts them to the
  // parameters' types. A value that cannot be set throws tBindError with its position.
  void BindTexts(const std::vector<std::string>& values);
  void Execute();
  // Appends every row to `target`, or the first `rowLimit`, which it first defines from the
  // columns; `gate` is asked before each row. Ends with the target open unless stopped.
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit);

 private:
  void DefineFields(tDataSet& target);
  void AppendRow(tDataSet& target);
  // `charset` is the column's character set; `fixedLength` the byte length of a CHAR column
  // (padded by the server), 0 for others.
  void AppendText(std::string_view bytes, class tColumn& column, int charset, int fixedLength);
  void ReadBlob(fb::ISC_QUAD id, std::string& out);

  tFbConnection& connection_;
  tFbTransaction& transaction_;
  const tFbClientLibrary& lib_;
  fb::FB_API_HANDLE handle_{};
  std::unique_ptr<tFbSqlda> out_;
  std::unique_ptr<tFbSqlda> in_;
  std::vector<std::string> boundValues_;
  std::string blobBuffer_;
  std::string textBuffer_;
};

}  // namespace vindra
