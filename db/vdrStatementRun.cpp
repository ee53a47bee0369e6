#include "db/vdrStatementRun.h"

#include "base/Failure.h"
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
  tPositionalSql statement = RewriteNamedParameters(sql);
  std::vector<std::string> values = ValuesByName(statement.Names, paramValues);
  if (Cancelled()) return std::nullopt;

  std::unique_ptr<tStatementSession> session = rules_.MakeSession(database, params);
  // Unless the statement connects, a failure to connect is one of the module (-1).
  if (!rules_.ConnectsWithTheStatement) session->Connect();
  if (!Advance(rules_.RunningStage)) return std::nullopt;
  int result = RunStatement(*session, statement, values, sql, target);
  session->Disconnect();
  return result;
}

int tStatementRun::RunStatement(tStatementSession& session, const tPositionalSql& statement,
                                const std::vector<std::string>& values, const std::string& sql, tDataSet& target) {
  try {
    if (rules_.TraceName) LogMessage("SQL: " + sql);
    if (rules_.ConnectsWithTheStatement) session.Connect();
    ResetTarget(target);
    session.OpenStatement();
    tCancelSlot::tRegistration cancellable(searchCancel_, session.CancelTarget());
    // A ForceClose before the registration found nothing to stop: it is seen here.
    if (Cancelled()) throw tDbError("The statement was cancelled before it ran");
    session.Run(statement.Sql, values);
    tFetchEnd end = session.FetchInto(target, [this] { return !Cancelled(); });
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
    tPositionalSql statement = RewriteNamedParameters(sql);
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
