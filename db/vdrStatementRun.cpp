#include "db/vdrStatementRun.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

#include "base/Failure.h"
#include "base/WorkerThread.h"
#include "db/vdrDataAccess.h"
#include "db/vdrRowStream.h"
#include "dbaccess/DataSetError.h"
#include "support/uLog.h"

namespace vindra {
namespace {

// A new result never meets the order or the filter of the one before it. The rows go when
// the new ones begin (or when the statement fails): freed before the statement, their pages
// would serve the driver's buffers and the new rows would need fresh ones.
void ResetTarget(tDataSet& target) {
  tControlsSuspension quiet(target);
  target.SetIndexName("");
  target.SetFiltered(false);
  target.SetFilter("");
}

void LogStatementFailure(const std::string& sql, const std::string& text) {
  LogMessage("Error executing SQL:\r\n" + sql + "\r\n\r\n" + text);
}

// The failure now being handled, at `step`, with what the driver told of it.
tSearchFailure CurrentFailure(tSearchStep step) {
  tSearchFailure failure{.Step = step, .Text = CurrentFailureMessage()};
  try {
    throw;
  } catch (const tDbError& e) {
    failure.SqlState = e.SqlState;
    failure.NativeCode = e.NativeCode;
  } catch (...) {
    // Not the driver's: its text is all there is.
  }
  return failure;
}

tSearchOutcome Cancelled(int code) { return {.End = tSearchEnd::Cancelled, .Code = code}; }

tSearchOutcome Failed(int code, tSearchFailure failure) {
  return {.End = tSearchEnd::Failed, .Code = code, .Failure = std::move(failure)};
}

// A connect that a canceller can walk away from. While a client waits for a server to answer
// a connection there is nothing to cancel (the attachment does not exist yet), and closing
// the client's socket from outside is not ours to do. So the session connects on a thread of
// its own that shares it: Cancel lets the waiting call go at once, and the connector ends
// alone when the client gives up (its connect timeout) or connects, releasing the session and
// with it the connection.
class tConnectAttempt : public tCancellable {
 public:
  // Connects and waits: true once connected, false when Cancel came first (before it began
  // too). Throws what connecting threw.
  bool Run(std::shared_ptr<tStatementSession> session) {
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->cancelled) return false;
    }
    tWorkerThread connector([shared = shared_, session = std::move(session)] {
      std::exception_ptr failure;
      try {
        session->Connect();
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(shared->mutex);
      shared->failure = failure;
      shared->connected = true;
      shared->changed.notify_all();
    });
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->connected || shared_->cancelled; });
    if (!shared_->connected) return false;
    if (shared_->failure) std::rethrow_exception(shared_->failure);
    return true;
  }

  void Cancel() noexcept override {
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
    shared_->changed.notify_all();
  }

 private:
  struct tShared {
    std::mutex mutex;
    std::condition_variable changed;
    bool connected = false;  // the connect returned, connected or failed
    bool cancelled = false;
    std::exception_ptr failure;
  };
  std::shared_ptr<tShared> shared_ = std::make_shared<tShared>();
};

}  // namespace

// ---------------------------------------------------------------- run state

void tSearchControl::Stop() noexcept {
  // A search stopped while it runs stays so when it is stopped again.
  int current = stage_.load();
  for (;;) {
    const bool running = current == runningStage_ || current == stCancelledWhileRunning;
    if (stage_.compare_exchange_weak(current, running ? stCancelledWhileRunning : stCancelled)) break;
  }
  slot_.Cancel();
}

bool tSearchControl::Advance(int stage) {
  int current = stage_.load();
  while (current >= 0)
    if (stage_.compare_exchange_weak(current, stage)) return true;
  return false;
}

// A search the module's ForceClose reaches while it runs.
class tStatementRun::tActiveSearch {
 public:
  tActiveSearch(tStatementRun& run, tSearchControl& control) : run_(run), control_(control) {
    std::lock_guard lock(run_.activeMutex_);
    run_.active_.push_back(&control_);
  }
  ~tActiveSearch() {
    std::lock_guard lock(run_.activeMutex_);
    std::erase(run_.active_, &control_);
  }
  tActiveSearch(const tActiveSearch&) = delete;
  tActiveSearch& operator=(const tActiveSearch&) = delete;

 private:
  tStatementRun& run_;
  tSearchControl& control_;
};

void tStatementRun::Trace(const std::string& step) const {
  if (!rules_.TraceName.empty()) LogMessage(std::string(rules_.TraceName) + "." + step);
}

// ---------------------------------------------------------------- search

tStatementRun::tCallShape tStatementRun::SearchShape(tOutsideFailure outsideFailure) const {
  return {.Lookup = false, .Connecting = rules_.Connecting, .OutsideFailure = outsideFailure};
}

tSearchOutcome tStatementRun::Search(const tSearchRequest& request, tSearchControl& control, tDataSet& target) {
  return Run(request, control, target, SearchShape(tOutsideFailure::GivesUnknownError));
}

int tStatementRun::FillDataSet(const std::string& database, const std::string& params, const std::string& sql,
                               const std::string& paramValues, tDataSet* target) {
  if (!target) {
    Trace("FillDataSet IN");
    tWorkScope work(module_);
    lastDuration_ = 0;
    return drNoDataTarget;
  }
  tSearchControl control;
  lastDuration_ = 0;
  const tSearchOutcome outcome =
      Run({database, params, sql, paramValues}, control, *target, SearchShape(rules_.FillOutsideFailure));
  lastDuration_ = outcome.DurationMs;
  return outcome.Code;
}

tSearchOutcome tStatementRun::Run(const tSearchRequest& request, tSearchControl& control, tDataSet& target,
                                  const tCallShape& shape) {
  const std::string call = shape.Lookup ? "FillLookupList" : "FillDataSet";
  Trace(call + " IN");
  tActiveSearch active(*this, control);
  control.SetRunningStage(rules_.RunningStage);
  tSearchOutcome outcome;
  {
    tWorkScope work(module_);
    const std::int64_t t0 = TickCount();
    try {
      outcome = RunSearch(request, control, target, shape);
      // A search that a stop ended before its statement has no duration.
      const bool endedBeforeItsStatement = outcome.End == tSearchEnd::Cancelled && outcome.Code == 0;
      if (!endedBeforeItsStatement) outcome.DurationMs = static_cast<int>(TickCount() + 1 - t0);
    } catch (...) {
      if (shape.OutsideFailure == tOutsideFailure::ReachesTheCaller) throw;
      outcome = Failed(drUnknownError, CurrentFailure(tSearchStep::Connect));
      if (control.Stopped()) outcome.End = tSearchEnd::Cancelled;
    }
  }
  LogOutcome(request, outcome, shape);
  Trace(call + " OUT");
  return outcome;
}

tSearchOutcome tStatementRun::RunSearch(const tSearchRequest& request, tSearchControl& control, tDataSet& target,
                                        const tCallShape& shape) {
  // Nothing stays open between calls, so closing is only a stage.
  if (!control.Advance(rules_.ClosingStage) || !control.Advance(rules_.SetUpStage)) return Cancelled(0);
  tPositionalSql statement = RewriteNamedParameters(request.Sql, rules_.SqlDialectOf(request.ConnectionParams));
  std::vector<std::string> values = ValuesByName(statement.Names, request.Values);
  if (control.Stopped()) return Cancelled(0);

  std::shared_ptr<tStatementSession> session = rules_.MakeSession(request.DatabaseName, request.ConnectionParams);
  // Unless the statement connects, a failure to connect is one of the module (-1), and a
  // stop while connecting ends the search before its statement.
  const bool connectsFirst = shape.Connecting == tConnecting::BeforeTheStatement;
  if (connectsFirst && !ConnectUnlessStopped(session, control)) return Cancelled(0);
  if (!control.Advance(rules_.RunningStage)) return Cancelled(0);
  if (!rules_.TraceName.empty() && !shape.Lookup) LogMessage("SQL: " + request.Sql);
  bool connected = connectsFirst;
  tSearchOutcome outcome = RunStatement(session, statement, values, control, target, shape, connected);
  // A connect that was let go still runs on its connector, which owns the session until then.
  if (connected) session->Disconnect();
  return outcome;
}

bool tStatementRun::ConnectUnlessStopped(const std::shared_ptr<tStatementSession>& session, tSearchControl& control) {
  tConnectAttempt attempt;
  tSearchControl::tCallScope call(control, attempt);
  // A stop before the scope found nothing to stop: it is seen here.
  if (control.Stopped()) return false;
  return attempt.Run(session);
}

tSearchOutcome tStatementRun::RunStatement(const std::shared_ptr<tStatementSession>& session,
                                           const tPositionalSql& statement, const std::vector<std::string>& values,
                                           tSearchControl& control, tDataSet& target, const tCallShape& shape,
                                           bool& connected) {
  tSearchStep step = tSearchStep::Connect;
  try {
    if (!connected) {
      if (!ConnectUnlessStopped(session, control)) throw tDbError("The connection was cancelled");
      connected = true;
    }
    ResetTarget(target);
    session->OpenStatement();
    tSearchControl::tCallScope call(control, session->CancelTarget());
    // A stop before the scope found nothing to stop: it is seen here.
    if (control.Stopped()) throw tDbError("The statement was cancelled before it ran");
    step = tSearchStep::Prepare;
    session->Prepare(statement.Sql);
    step = tSearchStep::Execute;
    session->Bind(values);
    if (control.Stopped()) throw tDbError("The statement was cancelled before it ran");
    session->Execute();
    step = tSearchStep::Fetch;
    tRowStream* stream = shape.Lookup ? nullptr : control.RowStream();
    tFetchEnd end = session->FetchInto(
        target,
        [&control, &target, stream] {
          if (stream) stream->AtRowBoundary(target);
          return !control.Stopped();
        },
        shape.RowLimit);
    if (end == tFetchEnd::Stopped) throw tDbError("The fetch was cancelled");
    LogFetchNotes(*session);
    control.Advance(rules_.FetchedStage);
    const std::size_t rows = (stream ? stream->RowsHandedOver() : 0) + target.RecordCount();
    return {.End = tSearchEnd::Rows, .Code = static_cast<int>(rows), .Cut = end == tFetchEnd::Cut};
  } catch (const tBindError& e) {
    target.Close();
    return Failed(drParamsFailed - e.Index, CurrentFailure(step));
  } catch (...) {
    target.Close();  // rows read before the failure are no result
    // A lookup tells rows it could not read from a statement that failed.
    const int code = shape.Lookup && step == tSearchStep::Fetch ? drFetchFailed : drQueryFailed;
    tSearchOutcome outcome = Failed(code, CurrentFailure(step));
    if (control.Stopped()) outcome.End = tSearchEnd::Cancelled;
    return outcome;
  }
}

void tStatementRun::LogFetchNotes(const tStatementSession& session) const {
  for (const tFetchNote& note : session.FetchNotes()) LogMessage(note.Text());
}

void tStatementRun::LogOutcome(const tSearchRequest& request, const tSearchOutcome& outcome,
                               const tCallShape& shape) const {
  const std::string& text = outcome.Failure.Text;
  if (outcome.Code == drQueryFailed) {
    LogStatementFailure(request.Sql, text);
  } else if (outcome.Code == drFetchFailed) {
    LogMessage("Error parsing query result: \r\n" + text);
  } else if (outcome.Code == drUnknownError && shape.Lookup) {
    LogMessage(std::string(rules_.LookupFailureHead) + "DBName=" + request.DatabaseName + "\r\n" + "DBParams=" +
               rules_.LoggedParams(request.ConnectionParams) + "\r\n" + "SQL=\r\n" + request.Sql + "\r\n\r\n" + text);
  } else if (outcome.Code == drUnknownError) {
    LogMessage(std::string(rules_.FillFailureHead) + "DBName=" + request.DatabaseName + "\r\n" +
               "DBParams=" + rules_.LoggedParams(request.ConnectionParams) + "\r\n" + "Params=" + request.Values +
               "\r\n" + "SQL=\r\n" + request.Sql + "\r\n\r\n" + text);
  }
  // Rows, a stop before the statement and a value that could not be bound need no record.
}

// ---------------------------------------------------------------- lookup

tSearchOutcome tStatementRun::LookUp(const tSearchRequest& request, std::size_t maxItems, tSearchControl& control,
                                     TextList& list) {
  list.Clear();
  const tCallShape shape{.Lookup = true, .RowLimit = maxItems};
  tDataSet rows;
  tSearchOutcome outcome = Run(request, control, rows, shape);
  if (!outcome.HasRows()) return outcome;
  try {
    FillLookupFromRows(rows, list);
  } catch (...) {
    outcome = Failed(drFetchFailed, CurrentFailure(tSearchStep::Fetch));
    LogOutcome(request, outcome, shape);
    return outcome;
  }
  if (outcome.Cut)
    LogMessage("The lookup's list was cut at its first " + std::to_string(maxItems) +
               " rows; the statement gives more:\r\n" + request.Sql);
  return outcome;
}

int tStatementRun::FillLookupList(const std::string& database, const std::string& params, const std::string& sql,
                                  const std::string& paramValues, TextList* list) {
  if (!list) {
    Trace("FillLookupList IN");
    tWorkScope work(module_);
    return drNoDataTarget;
  }
  tSearchControl control;
  const tSearchOutcome outcome = LookUp({database, params, sql, paramValues}, kAllRows, control, *list);
  if (outcome.HasRows()) return 0;
  // A stop reaches a lookup of this kind only through ForceClose, as a failed statement.
  return outcome.Code < 0 ? outcome.Code : drQueryFailed;
}

// ---------------------------------------------------------------- cancel

void tStatementRun::ForceClose() noexcept {
  Trace("ForceClose IN");
  {
    std::lock_guard lock(activeMutex_);
    for (tSearchControl* control : active_) control->Stop();
  }
  Trace("ForceClose OUT");
}

}  // namespace vindra
