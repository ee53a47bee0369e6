#include "db/vdrStatementRun.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "base/Failure.h"
#include "base/WorkerThread.h"
#include "db/vdrDataAccess.h"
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

void LogStatementFailure(const std::string& sql) {
  LogMessage("Error executing SQL:\r\n" + sql + "\r\n\r\n" + CurrentFailureMessage());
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

void tStatementRun::Trace(const std::string& step) const {
  if (rules_.TraceName) LogMessage(rules_.TraceName + ("." + step));
}

bool tStatementRun::Advance(int stage) {
  int current = stage_.load();
  while (current >= 0)
    if (stage_.compare_exchange_weak(current, stage)) return true;
  return false;
}

// ---------------------------------------------------------------- search

int tStatementRun::FillDataSet(const std::string& database, const std::string& params, const std::string& sql,
                               const std::string& paramValues, tDataSet* target) {
  Trace("FillDataSet IN");
  stage_ = stStarted;
  target_ = target;
  lastFillCancelled_ = false;
  std::optional<int> result;
  try {
    tWorkScope work(module_);
    lastDuration_ = 0;
    if (!target) {
      target_ = nullptr;
      return drNoDataTarget;
    }
    std::int64_t t0 = TickCount();
    result = RunSearch(database, params, sql, paramValues, *target);
    if (result) lastDuration_ = static_cast<int>(TickCount() + 1 - t0);
    lastFillCancelled_ = !result || (*result < 0 && Cancelled());
  } catch (...) {
    target_ = nullptr;
    lastFillCancelled_ = Cancelled();
    if (!rules_.FillFailureHead) throw;
    LogMessage(rules_.FillFailureHead + ("DBName=" + database) + "\r\n" + "DBParams=" + rules_.HidePasswords(params) +
               "\r\n" + "Params=" + paramValues + "\r\n" + "SQL=\r\n" + sql + "\r\n\r\n" + CurrentFailureMessage());
    return drUnknownError;
  }
  target_ = nullptr;
  Trace("FillDataSet OUT");
  return result.value_or(0);
}

std::optional<int> tStatementRun::RunSearch(const std::string& database, const std::string& params,
                                            const std::string& sql, const std::string& paramValues, tDataSet& target) {
  // Nothing stays open between calls, so closing is only a stage.
  if (!Advance(rules_.ClosingStage) || !Advance(rules_.SetUpStage)) return std::nullopt;
  tPositionalSql statement = RewriteNamedParameters(sql, rules_.SqlDialectOf(params));
  std::vector<std::string> values = ValuesByName(statement.Names, paramValues);
  if (Cancelled()) return std::nullopt;

  std::shared_ptr<tStatementSession> session = rules_.MakeSession(database, params);
  // Unless the statement connects, a failure to connect is one of the module (-1), and a
  // ForceClose while connecting stops the search before its statement.
  if (!rules_.ConnectsWithTheStatement && !ConnectUnlessCancelled(session)) return std::nullopt;
  if (!Advance(rules_.RunningStage)) return std::nullopt;
  bool connected = !rules_.ConnectsWithTheStatement;
  int result = RunStatement(session, statement, values, sql, target, connected);
  // A connect that was let go still runs on its connector, which owns the session until then.
  if (connected) session->Disconnect();
  return result;
}

bool tStatementRun::ConnectUnlessCancelled(const std::shared_ptr<tStatementSession>& session) {
  tConnectAttempt attempt;
  tCancelSlot::tRegistration cancellable(searchCancel_, attempt);
  // A ForceClose before the registration found nothing to stop: it is seen here.
  if (Cancelled()) return false;
  return attempt.Run(session);
}

int tStatementRun::RunStatement(const std::shared_ptr<tStatementSession>& session, const tPositionalSql& statement,
                                const std::vector<std::string>& values, const std::string& sql, tDataSet& target,
                                bool& connected) {
  try {
    if (rules_.TraceName) LogMessage("SQL: " + sql);
    if (!connected) {
      if (!ConnectUnlessCancelled(session)) throw tDbError("The connection was cancelled");
      connected = true;
    }
    ResetTarget(target);
    session->OpenStatement();
    tCancelSlot::tRegistration cancellable(searchCancel_, session->CancelTarget());
    // A ForceClose before the registration found nothing to stop: it is seen here.
    if (Cancelled()) throw tDbError("The statement was cancelled before it ran");
    session->Run(statement.Sql, values);
    tFetchEnd end = session->FetchInto(target, [this] { return !Cancelled(); });
    if (end == tFetchEnd::Stopped) throw tDbError("The fetch was cancelled");
    Advance(rules_.FetchedStage);
    return static_cast<int>(target.RecordCount());
  } catch (const tBindError& e) {
    target.Close();
    return drParamsFailed - e.Index;
  } catch (...) {
    target.Close();  // rows read before the failure are no result
    LogStatementFailure(sql);
    return drQueryFailed;
  }
}

// ---------------------------------------------------------------- lookup

int tStatementRun::FillLookupList(const std::string& database, const std::string& params, const std::string& sql,
                                  const std::string& paramValues, TextList* list) {
  Trace("FillLookupList IN");
  int result = 0;
  try {
    tWorkScope work(module_);
    if (!list) return drNoDataTarget;
    list->Clear();
    tPositionalSql statement = RewriteNamedParameters(sql, rules_.SqlDialectOf(params));
    std::vector<std::string> values = ValuesByName(statement.Names, paramValues);
    std::unique_ptr<tStatementSession> session = rules_.MakeSession(database, params);
    session->Connect();
    result = RunLookup(*session, statement, values, sql, *list);
    session->Disconnect();
  } catch (...) {
    result = drUnknownError;
    LogMessage(rules_.LookupFailureHead + ("DBName=" + database) + "\r\n" + "DBParams=" + rules_.HidePasswords(params) +
               "\r\n" + "SQL=\r\n" + sql + "\r\n\r\n" + CurrentFailureMessage());
  }
  Trace("FillLookupList OUT");
  return result;
}

int tStatementRun::RunLookup(tStatementSession& session, const tPositionalSql& statement,
                             const std::vector<std::string>& values, const std::string& sql, TextList& list) {
  std::optional<tCancelSlot::tRegistration> cancellable;
  try {
    session.OpenStatement();
    cancellable.emplace(lookupCancel_, session.CancelTarget());
    session.Run(statement.Sql, values);
  } catch (const tBindError& e) {
    return drParamsFailed - e.Index;
  } catch (...) {
    LogStatementFailure(sql);
    return drQueryFailed;
  }
  try {
    tDataSet rows;
    session.FetchInto(rows, nullptr);
    FillLookupFromRows(rows, list);
  } catch (...) {
    LogMessage("Error parsing query result: \r\n" + CurrentFailureMessage());
    return drFetchFailed;
  }
  return 0;
}

// ---------------------------------------------------------------- cancel

void tStatementRun::ForceClose() noexcept {
  Trace("ForceClose IN");
  // A search cancelled while it runs stays so when ForceClose comes again.
  auto cancelledStage = [this](int stage) {
    return stage == rules_.RunningStage || stage == stCancelledWhileRunning ? stCancelledWhileRunning : stCancelled;
  };
  int current = stage_.load();
  while (!stage_.compare_exchange_weak(current, cancelledStage(current))) {
  }
  searchCancel_.Cancel();
  lookupCancel_.Cancel();
  Trace("ForceClose OUT");
}

}  // namespace vindra
