/*
 * Loads the Firebird client at run time and uses its C interface to run one SQL statement and copy
 * the rows into a tDataSet. A connection must be attached before a transaction starts on it, and a
 * statement needs both; the statement then goes through Prepare, BindTexts when it has markers,
 * Execute and FetchInto, in that order. Client calls report into a tFbStatus, whose Check turns a
 * failure into a tDbError, while cleanup and cancelling ignore the outcome. Prepare builds the
 * descriptor areas that the later steps share: BindTexts points the input one at its own strings,
 * and each fetch overwrites the buffers of the output one before AppendRow copies them out. Texts
 * are converted between the system's code page and UTF-8 only where the connection or the column
 * calls for it.
 */
#include "dbaccess/FbClient.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "base/AnsiText.h"
#include "dbaccess/CellText.h"
#include "dbaccess/DataSet.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/TextCodec.h"

namespace vindra {

// ---------------------------------------------------------------- library

namespace {

DynamicLibrary LoadClientLibrary() {
#ifdef _WIN32
  const char* names[] = {"fbclient.dll", "gds32.dll"};
#else
  const char* names[] = {"libfbclient.so.2"};
#endif
  // The first name that loads wins. The error below mentions only the first name, even where a
  // second one was tried as well.
  for (const char* name : names)
    if (DynamicLibrary lib = DynamicLibrary::Load(name)) return lib;
  throw tDbError(std::string("The Firebird client library (") + names[0] + ") could not be loaded");
}

}  // namespace

const tFbClientLibrary& tFbClientLibrary::Instance() {
  // A throw during this initialisation leaves the static unset, so a later call tries to load the
  // library again instead of remembering the failure.
  static const tFbClientLibrary instance(LoadClientLibrary());
  return instance;
}

tFbClientLibrary::tFbClientLibrary(DynamicLibrary library) : library_(std::move(library)) {
  // The member's own type selects the function type looked up. A missing entry point fails the
  // whole construction, which is why the rest of the code calls these pointers without testing
  // them.
  auto need = [this](auto& fn, const char* name) {
    fn = library_.Function<std::remove_reference_t<decltype(fn)>>(name);
    if (!fn) throw tDbError(std::string("The Firebird client library lacks ") + name);
  };
  need(attach_database, "isc_attach_database");
  need(detach_database, "isc_detach_database");
  need(start_transaction, "isc_start_transaction");
  need(rollback_transaction, "isc_rollback_transaction");
  need(dsql_allocate_statement, "isc_dsql_allocate_statement");
  need(dsql_prepare, "isc_dsql_prepare");
  need(dsql_describe, "isc_dsql_describe");
  need(dsql_describe_bind, "isc_dsql_describe_bind");
  need(dsql_execute, "isc_dsql_execute");
  need(dsql_fetch, "isc_dsql_fetch");
  need(dsql_free_statement, "isc_dsql_free_statement");
  need(open_blob2, "isc_open_blob2");
  need(get_segment, "isc_get_segment");
  need(close_blob, "isc_close_blob");
  need(interpret, "fb_interpret");
  // These two may stay null, so their users, Cancel and Check, test them before calling.
  cancel_operation = library_.Function<fb::fb_cancel_operation_t>("fb_cancel_operation");
  sqlstate = library_.Function<fb::fb_sqlstate_t>("fb_sqlstate");
}

// ---------------------------------------------------------------- status

std::string tFbStatus::Text(const tFbClientLibrary& lib) const {
  std::string text;
  // The client advances this pointer from message to message and returns 0 after the last, so it
  // works on a copy and leaves the vector itself readable.
  const fb::ISC_STATUS* cursor = vector_;
  char buffer[1024];
  while (lib.interpret(buffer, sizeof buffer, &cursor) > 0) {
    if (!text.empty()) text += "\r\n";
    text += buffer;
  }
  return text.empty() ? "Firebird client error " + std::to_string(vector_[1]) : text;
}

void tFbStatus::Check(const tFbClientLibrary& lib) {
  if (!Failed()) return;
  std::string state;
  // Without this entry point the SQLSTATE stays empty, but the error still carries the texts and
  // the native code.
  if (lib.sqlstate) {
    char buffer[8] = {};
    lib.sqlstate(buffer, vector_);
    state = buffer;
  }
  throw tDbError(Text(lib), state, Code());
}

// ---------------------------------------------------------------- connection

namespace {

// Numeric selects the encoding: a four-byte integer, or the raw characters behind a one-byte
// length.
struct tDpbName {
  const char* Name;
  char Code;
  bool Numeric;
};

// This table is both the list of accepted names and the basis of IsHarmlessParam: a name added
// here counts as fit for the log unless it is excluded there, as the password is.
constexpr tDpbName kDpbNames[] = {
    {"user_name", fb::isc_dpb_user_name, false},
    {"password", fb::isc_dpb_password, false},
    {"lc_ctype", fb::isc_dpb_lc_ctype, false},
    {"sql_role_name", fb::isc_dpb_sql_role_name, false},
    {"process_name", fb::isc_dpb_process_name, false},
    {"auth_plugin_list", fb::isc_dpb_auth_plugin_list, false},
    {"sql_dialect", fb::isc_dpb_sql_dialect, true},
    {"num_buffers", fb::isc_dpb_num_buffers, true},
    {"connect_timeout", fb::isc_dpb_connect_timeout, true},
    {"dummy_packet_interval", fb::isc_dpb_dummy_packet_interval, true},
};

const tDpbName* FindDpbName(std::string_view name) {
  // Requiring more than 8 characters keeps a bare prefix from shrinking to an empty name;
  // "isc_dpb_lc_ctype" becomes "lc_ctype".
  if (name.size() > 8 && SameText(name.substr(0, 8), "isc_dpb_")) name.remove_prefix(8);
  for (const tDpbName& entry : kDpbNames)
    if (SameText(entry.Name, name)) return &entry;
  return nullptr;
}

std::string ParamValue(const TextList& params, std::string_view name) {
  // The first matching entry wins, in any accepted spelling. An absent parameter and one with an
  // empty value both give an empty string.
  for (size_t i = 0; i < params.Count(); ++i) {
    const tDpbName* entry = FindDpbName(Trim(params.NameAt(i)));
    if (entry && SameText(entry->Name, name)) return params.ValueAt(i);
  }
  return {};
}

}  // namespace

bool IsHarmlessParam(std::string_view name) {
  const tDpbName* entry = FindDpbName(TrimView(name));
  return entry && entry->Code != fb::isc_dpb_password;
}

namespace {

// Writes the code, the length 4 and the number with its lowest byte first: 15 becomes the bytes
// 15, 0, 0, 0.
void AddNumber(std::string& dpb, char code, std::int32_t number) {
  dpb.push_back(code);
  dpb.push_back(4);
  for (int b = 0; b < 4; ++b) dpb.push_back(static_cast<char>((number >> (8 * b)) & 0xFF));
}

}  // namespace

std::string BuildDatabaseParameterBuffer(const TextList& params) {
  std::string dpb(1, fb::isc_dpb_version1);
  bool timeoutGiven = false;
  for (size_t i = 0; i < params.Count(); ++i) {
    std::string name = Trim(params.NameAt(i));
    if (name.empty()) continue;
    const tDpbName* entry = FindDpbName(name);
    if (!entry) throw tDbError("Unknown connection parameter '" + name + "'");
    timeoutGiven = timeoutGiven || entry->Code == fb::isc_dpb_connect_timeout;
    std::string value = params.ValueAt(i);
    if (entry->Numeric) {
      std::int32_t number = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), number);
      // The number must fill the whole value: "10s", an empty value, surrounding blanks and
      // anything beyond 32 bits are all refused.
      if (r.ec != std::errc() || r.ptr != value.data() + value.size())
        throw tDbError("Connection parameter '" + name + "' needs a number");
      AddNumber(dpb, entry->Code, number);
    } else {
      // The length is stored in a single byte, so 255 is the most a text value can have.
      if (value.size() > 255) throw tDbError("Connection parameter '" + name + "' is too long");
      dpb.push_back(entry->Code);
      dpb.push_back(static_cast<char>(value.size()));
      dpb += value;
    }
  }
  if (!timeoutGiven) AddNumber(dpb, fb::isc_dpb_connect_timeout, kDefaultConnectTimeoutSeconds);
  return dpb;
}

tFbConnection::tFbConnection(const tFbClientLibrary& lib, const std::string& database, const TextList& params)
    : lib_(lib) {
  std::string charset = ParamValue(params, "lc_ctype");
  utf8_ = SameText(charset, "UTF8") || SameText(charset, "UNICODE_FSS");
  std::string dialect = ParamValue(params, "sql_dialect");
  // atoi reports no error, but BuildDatabaseParameterBuffer below refuses a value that is not a
  // number before anything is attached.
  if (!dialect.empty()) dialect_ = static_cast<unsigned short>(std::atoi(dialect.c_str()));
  std::string dpb = BuildDatabaseParameterBuffer(params);
  tFbStatus status;
  // The length 0 tells the client that the database name ends with a zero. If Check throws
  // afterwards, the destructor does not run, and there is no attachment to release.
  lib_.attach_database(status.get(), 0, database.c_str(), &handle_, static_cast<short>(dpb.size()), dpb.data());
  status.Check(lib_);
}

tFbConnection::~tFbConnection() {
  try {
    Detach();
  } catch (const tDbError&) {
    // Detaching at the end may fail when the server went away; the handle is released anyway.
  }
}

void tFbConnection::Detach() {
  if (!handle_) return;
  tFbStatus status;
  lib_.detach_database(status.get(), &handle_);
  // Cleared before Check can throw, so neither the destructor nor a second Detach tries to detach
  // the same handle again.
  handle_ = {};
  status.Check(lib_);
}

// Meant to interrupt a call that is still running on this connection. The status is dropped
// because a noexcept method has no way to report it.
void tFbConnection::Cancel() noexcept {
  if (!lib_.cancel_operation || !handle_) return;
  tFbStatus status;
  lib_.cancel_operation(status.get(), &handle_, fb::fb_cancel_raise);
}

// ---------------------------------------------------------------- transaction

tFbTransaction::tFbTransaction(tFbConnection& connection) : connection_(connection) {
  // The version byte has to come first. With rec_version a reader gets the latest committed
  // version of a row even while another transaction has an uncommitted change to it.
  static const char tpb[] = {fb::isc_tpb_version3, fb::isc_tpb_read, fb::isc_tpb_read_committed,
                             fb::isc_tpb_rec_version, fb::isc_tpb_nowait};
  tFbStatus status;
  // The call is variadic, so the compiler does not check what follows the count of 1: one group of
  // database handle pointer, buffer length and buffer.
  connection_.Lib().start_transaction(status.get(), &handle_, 1, connection_.Handle(), static_cast<long>(sizeof tpb),
                                      tpb);
  status.Check(connection_.Lib());
}

tFbTransaction::~tFbTransaction() {
  if (!handle_) return;
  // Nothing was written; ending by rollback also releases the read view. A lost connection
  // makes this fail, which changes nothing.
  tFbStatus status;
  connection_.Lib().rollback_transaction(status.get(), &handle_);
}

// ---------------------------------------------------------------- descriptor area

tFbSqlda::tFbSqlda(int count) {
  if (count < 1) count = 1;
  // XSQLDA already contains one XSQLVAR, hence count - 1; this is also why a count below 1 is
  // raised to 1.
  size_t bytes = sizeof(fb::XSQLDA) + static_cast<size_t>(count - 1) * sizeof(fb::XSQLVAR);
  // Rounds up to whole 8-byte units. The zero fill makes Count() return 0 until the client has
  // described something.
  storage_.assign((bytes + 7) / 8, 0);
  get()->version = fb::SQLDA_VERSION1;
  get()->sqln = static_cast<fb::ISC_SHORT>(count);
}

void tFbSqlda::AllocateBuffers() {
  int count = Count();
  // Both vectors get their final size before the loop, because the descriptors keep pointers into
  // them; resizing them later would leave those pointers dangling.
  buffers_.assign(count, {});
  indicators_.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    fb::XSQLVAR& var = Var(i);
    size_t bytes = static_cast<size_t>(static_cast<unsigned short>(var.sqllen)) + 2;  // +2: length of a VARCHAR
    // A column of length 10 needs 12 bytes with the prefix, which gives (12 + 7) / 8 + 1 = 3
    // units, or 24 bytes aligned for any type read from them.
    buffers_[i].assign((bytes + 7) / 8 + 1, 0);
    var.sqldata = reinterpret_cast<char*>(buffers_[i].data());
    var.sqlind = &indicators_[i];
  }
}

// ---------------------------------------------------------------- statement

tFbStatement::tFbStatement(tFbConnection& connection, tFbTransaction& transaction)
    : connection_(connection), transaction_(transaction), lib_(connection.Lib()) {
  tFbStatus status;
  lib_.dsql_allocate_statement(status.get(), connection_.Handle(), &handle_);
  status.Check(lib_);
}

tFbStatement::~tFbStatement() {
  if (!handle_) return;
  tFbStatus status;
  // DSQL_drop releases the statement itself along with any cursor still open, for instance after a
  // fetch that stopped early.
  lib_.dsql_free_statement(status.get(), &handle_, fb::DSQL_drop);
}

void tFbStatement::Prepare(const std::string& sql) {
  std::string text = connection_.Utf8() ? AnsiToUtf8(sql) : sql;
  out_ = std::make_unique<tFbSqlda>(1);
  tFbStatus status;
  lib_.dsql_prepare(status.get(), transaction_.Handle(), &handle_, 0, text.c_str(), connection_.Dialect(), out_->get());
  status.Check(lib_);
  // The first call has room for one column but still reports how many there are. With five columns
  // Count() is 5 and Allocated() is 1, so a larger area is made and described again.
  if (out_->Count() > out_->Allocated()) {
    out_ = std::make_unique<tFbSqlda>(out_->Count());
    lib_.dsql_describe(status.get(), &handle_, connection_.Dialect(), out_->get());
    status.Check(lib_);
  }
  out_->AllocateBuffers();
  in_ = std::make_unique<tFbSqlda>(1);
  // The input area gets no buffers of its own, since BindTexts points each parameter at a string.
  lib_.dsql_describe_bind(status.get(), &handle_, connection_.Dialect(), in_->get());
  status.Check(lib_);
  if (in_->Count() > in_->Allocated()) {
    in_ = std::make_unique<tFbSqlda>(in_->Count());
    lib_.dsql_describe_bind(status.get(), &handle_, connection_.Dialect(), in_->get());
    status.Check(lib_);
  }
}

int tFbStatement::ParameterCount() { return in_ ? in_->Count() : 0; }

void tFbStatement::BindTexts(const std::vector<std::string>& values) {
  int count = ParameterCount();
  // Sized before the loop so that the data pointers stored below stay valid. The strings must
  // remain untouched until Execute has run.
  boundValues_.assign(count, {});
  for (int i = 0; i < count; ++i) {
    // Surplus values are ignored, and parameters without a value get an empty text.
    std::string value = i < static_cast<int>(values.size()) ? values[i] : std::string();
    if (connection_.Utf8()) value = AnsiToUtf8(value);
    // Checked after the conversion, because UTF-8 can be longer than the original and the length
    // has to fit the signed 16-bit sqllen.
    if (value.size() > 32767) throw tBindError(i, "Parameter " + std::to_string(i) + ": the value is too long");
    boundValues_[i] = std::move(value);
    fb::XSQLVAR& var = in_->Var(i);
    var.sqltype = fb::kSqlText;  // not nullable: a missing value is the empty text
    var.sqlscale = 0;
    var.sqllen = static_cast<fb::ISC_SHORT>(boundValues_[i].size());
    var.sqldata = boundValues_[i].data();
    var.sqlind = nullptr;
  }
}

void tFbStatement::Execute() {
  tFbStatus status;
  lib_.dsql_execute(status.get(), transaction_.Handle(), &handle_, 1, ParameterCount() > 0 ? in_->get() : nullptr);
  status.Check(lib_);
}

namespace {

tFieldDef FieldDefOf(const fb::XSQLVAR& var) {
  tFieldDef def;
  // The client gives the scale as a negative power of ten: NUMERIC(9,2) has sqlscale -2 and
  // becomes a Decimal with Scale 2.
  int scale = -var.sqlscale;
  // Clears the nullable bit, so 496 and 497 are both kSqlLong.
  switch (var.sqltype & ~1) {
    case fb::kSqlShort:
    case fb::kSqlLong:
    case fb::kSqlInt64:
      def.Type = scale > 0 ? tFieldType::Decimal : tFieldType::Integer;
      def.Scale = scale > 0 ? scale : 0;
      break;
    case fb::kSqlFloat:
    case fb::kSqlDouble:
    case fb::kSqlDFloat: def.Type = tFieldType::Float; break;
    case fb::kSqlTypeDate: def.Type = tFieldType::Date; break;
    case fb::kSqlTypeTime: def.Type = tFieldType::Time; break;
    case fb::kSqlTimestamp: def.Type = tFieldType::DateTime; break;
    case fb::kSqlBoolean: def.Type = tFieldType::Boolean; break;
    // Only text BLOBs carry characters; the other subtypes are bytes, shown as a binary field.
    case fb::kSqlBlob: def.Type = var.sqlsubtype == 1 ? tFieldType::Memo : tFieldType::Blob; break;
    case fb::kSqlText:
    case fb::kSqlVarying:
    case fb::kSqlNull: def.Type = tFieldType::Text; break;
    // Arrays, among others, end here. DefineFields then fails before BeginFill, so no column is
    // skipped silently.
    default:
      throw tDbError("Column " + std::string(var.aliasname, var.aliasname_length) + " has a type (" +
                     std::to_string(var.sqltype & ~1) + ") that cannot be read");
  }
  return def;
}

template <class T>
T Load(const char* data) {
  // Copying avoids reading the character buffer through a pointer of another type; T must be
  // trivially copyable.
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

}  // namespace

void tFbStatement::DefineFields(tDataSet& target) {
  std::vector<tFieldDef> defs;
  for (int i = 0; i < out_->Count(); ++i) {
    fb::XSQLVAR& var = out_->Var(i);
    tFieldDef def = FieldDefOf(var);
    std::string name(var.aliasname, var.aliasname_length);
    if (connection_.Utf8()) name = Utf8ToAnsi(name);
    def.Name = std::move(name);
    defs.push_back(def);
  }
  target.BeginFill(defs);
}

void tFbStatement::AppendText(std::string_view bytes, tColumn& column, int charset, int fixedLength) {
  // Only texts in a Unicode character set need converting; bytes (OCTETS) and other sets
  // arrive as the connection's code page or as stored.
  int bytesPerChar = charset == fb::kCharsetUtf8 ? 4 : charset == fb::kCharsetUnicodeFss ? 3 : 1;
  std::string_view text = bytes;
  if (bytesPerChar > 1) {
    textBuffer_.clear();
    AppendUtf8AsAnsi(bytes, textBuffer_);
    text = textBuffer_;
    // A CHAR column comes padded to its length in bytes; it holds length / bytesPerChar characters.
    size_t chars = static_cast<size_t>(fixedLength / bytesPerChar);
    // A CHAR(10) in UTF-8 has a fixedLength of 40. "abc" padded with blanks to 40 bytes is cut
    // back to 40 / 4 = 10 characters.
    if (fixedLength > 0 && text.size() > chars) text = text.substr(0, chars);
  }
  column.AppendText(text);
}

void tFbStatement::ReadBlob(fb::ISC_QUAD id, std::string& out) {
  out.clear();
  fb::FB_API_HANDLE blob{};
  tFbStatus status;
  lib_.open_blob2(status.get(), connection_.Handle(), transaction_.Handle(), &blob, &id, 0, nullptr);
  status.Check(lib_);
  char segment[32768];
  for (;;) {
    unsigned short length = 0;
    fb::ISC_STATUS rc = lib_.get_segment(status.get(), &blob, &length, sizeof segment, segment);
    // isc_segment means the segment was longer than the buffer: the bytes received are valid and
    // the next call continues it. Any other failure, the normal end included, leaves the loop.
    if (rc != 0 && status.Code() != fb::isc_segment) break;
    out.append(segment, length);
  }
  fb::ISC_STATUS last = status.Code();
  // A separate status keeps the result of the read for the check below, and closing first releases
  // the handle even when that check throws.
  tFbStatus closing;
  lib_.close_blob(closing.get(), &blob);
  if (last != fb::isc_segstr_eof) status.Check(lib_);
}

// Each column must receive exactly one value per row, or the columns would drift apart. FieldDefOf
// has already refused types that have no case here.
void tFbStatement::AppendRow(tDataSet& target) {
  for (int i = 0; i < out_->Count(); ++i) {
    fb::XSQLVAR& var = out_->Var(i);
    tColumn& column = target.Field(i).Column();
    int type = var.sqltype & ~1;
    // The indicator has a meaning only when the nullable bit is set, so that bit is tested first.
    if (type == fb::kSqlNull || ((var.sqltype & 1) && *var.sqlind < 0)) {
      column.AppendNull();
      continue;
    }
    const char* data = var.sqldata;
    switch (type) {
      // Integers are stored unscaled: 12.34 in a NUMERIC(9,2) is appended as 1234, and the field's
      // Scale places the point.
      case fb::kSqlShort: column.AppendNumber(Load<std::int16_t>(data)); break;
      case fb::kSqlLong: column.AppendNumber(Load<std::int32_t>(data)); break;
      case fb::kSqlInt64: column.AppendNumber(Load<std::int64_t>(data)); break;
      case fb::kSqlFloat: column.AppendFloat(WidenFloat(Load<float>(data))); break;
      case fb::kSqlDouble:
      case fb::kSqlDFloat: column.AppendFloat(Load<double>(data)); break;
      // Moves day 0 to 30 December 1899: client day 15019 becomes 1, which is 31 December 1899.
      case fb::kSqlTypeDate: column.AppendNumber(Load<fb::ISC_DATE>(data) - fb::kClientDateShift); break;
      case fb::kSqlTypeTime: column.AppendNumber(Load<fb::ISC_TIME>(data)); break;
      case fb::kSqlTimestamp: {
        auto stamp = Load<fb::ISC_TIMESTAMP>(data);
        // The 64-bit shift constant widens the day before the multiplication, which would overflow
        // 32 bits. Adding the time works only while kTicksPerDay counts in the units of ISC_TIME.
        column.AppendNumber((stamp.date - fb::kClientDateShift) * kTicksPerDay + stamp.time);
        break;
      }
      case fb::kSqlBoolean: column.AppendNumber(*data != 0); break;
      case fb::kSqlText:
        AppendText(std::string_view(data, static_cast<unsigned short>(var.sqllen)), column, var.sqlsubtype & 0xFF,
                   static_cast<unsigned short>(var.sqllen));
        break;
      case fb::kSqlVarying:
        // A VARCHAR starts with its actual length in two bytes and is not padded, so it passes 0
        // as the fixed length.
        AppendText(std::string_view(data + 2, Load<std::uint16_t>(data)), column, var.sqlsubtype & 0xFF, 0);
        break;
      case fb::kSqlBlob:
        // A binary BLOB is not read: the data set keeps only that there is one.
        if (var.sqlsubtype != 1) {
          column.AppendNumber(0);
          break;
        }
        ReadBlob(Load<fb::ISC_QUAD>(data), blobBuffer_);
        // For a BLOB sqlsubtype tells the kind, not the character set, so the connection's setting
        // decides on conversion; 0 means none.
        AppendText(blobBuffer_, column, connection_.Utf8() ? fb::kCharsetUtf8 : 0, 0);
        break;
    }
  }
}

tFetchEnd tFbStatement::FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit) {
  DefineFields(target);
  // A statement that returns no columns has nothing to fetch and counts as complete.
  if (out_->Count() == 0) {
    target.EndFill();
    return tFetchEnd::Complete;
  }
  tFbStatus status;
  tFetchEnd end = tFetchEnd::Complete;
  try {
    for (std::size_t rows = 0;; ++rows) {
      // An empty gate means there is nobody to ask. A refusal closes the target, discarding the
      // rows read so far.
      if (gate && !gate()) {
        target.Close();
        return tFetchEnd::Stopped;
      }
      fb::ISC_STATUS rc = lib_.dsql_fetch(status.get(), &handle_, 1, out_->get());
      // 100 is the client's end-of-rows result, not an error.
      if (rc == 100) break;
      if (rc != 0) {
        status.Check(lib_);
        // Reached when the call returned a failure that the status vector does not show.
        throw tDbError("Fetch failed");
      }
      // With a limit of 100, a successful 101st fetch gives Cut and that row is not appended; a
      // result of exactly 100 rows meets the end of rows first and stays Complete.
      if (rows == rowLimit) {  // one row beyond the bound tells that the result was cut
        end = tFetchEnd::Cut;
        break;
      }
      AppendRow(target);
    }
  } catch (...) {
    target.Close();  // a half-read row must not stay behind
    throw;
  }
  target.EndFill();
  return end;
}

}  // namespace vindra
