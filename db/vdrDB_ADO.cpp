#include "db/vdrDB_ADO.h"

#include <optional>

#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/OdbcClient.h"
#include "dbaccess/SqlParameters.h"
#include "base/Failure.h"
#include "support/uLog.h"

namespace vindra {
namespace {


void DisconnectDroppingFailure(tOdbcConnection& connection) {
  try {
    connection.Disconnect();
  } catch (const std::exception&) {
    // The rows are in memory already; a failed disconnect changes nothing for the caller.
  }
}

}  // namespace

int TADOData::FillDataSet(const std::string& databaseName, const std::string& connectionString,
                          const std::string& sql, const std::string& paramValues, tDataSet* target) {
  LogMessage("tADOData.FillDataSet IN");
  int result = 0;
  {
    tWorkScope work(*this);
    FStage = stStarted;
    FLastDuration = 0;
    std::int64_t t0 = TickCount();
    if (!target) return drNoDataTarget;
    result = RunSearch(connectionString, sql, paramValues, *target);
    FLastDuration = static_cast<int>(TickCount() + 1 - t0);
  }
  LogMessage("tADOData.FillDataSet OUT");
  return result;
}

int TADOData::RunSearch(const std::string& connectionString, const std::string& sql, const std::string& paramValues,
                        tDataSet& target) {
  tPositionalSql statement = RewriteNamedParameters(sql);
  std::vector<std::string> values = ValuesByName(statement.Names, paramValues);
  int expected = stStarted;
  if (!FStage.compare_exchange_strong(expected, stRunning)) return 0;  // ForceClose came first

  int result = 0;
  std::optional<tOdbcEnvironment> environment;
  std::optional<tOdbcConnection> connection;
  try {
    // Opening the target connects, so a failing connection is a failure of the statement.
    LogMessage("SQL: " + sql);
    environment.emplace();
    connection.emplace(*environment, AdoToOdbcConnectionString(connectionString));
    tOdbcStatement query(*connection);
    tCancelSlot::tRegistration cancellable(FCancel, query);
    query.Prepare(statement.Sql);
    query.BindTexts(values);
    query.Execute();
    tFetchEnd end = query.FetchInto(target, [this] { return FStage != stCancelledWhileRunning; });
    if (end == tFetchEnd::Stopped) throw tDbError("The fetch was cancelled");
    result = static_cast<int>(target.RecordCount());
  } catch (const tBindError& e) {
    target.Close();
    result = drParamsFailed - e.Index;
  } catch (...) {
    target.Close();
    result = drQueryFailed;
    LogMessage("Error executing SQL:\r\n" + sql + "\r\n\r\n" + CurrentFailureMessage());
  }
  if (connection) DisconnectDroppingFailure(*connection);
  return result;
}

int TADOData::FillLookupList(const std::string& databaseName, const std::string& connectionString,
                             const std::string& sql, TextList* list) {
  LogMessage("tADOData.FillLookupList IN");
  int result = 0;
  try {
    tWorkScope work(*this);
    if (!list) return drNoDataTarget;
    result = RunLookup(databaseName, connectionString, sql, *list);
  } catch (...) {
    result = drUnknownError;
    LogMessage("Error in FillLookupList:\r\nDBName=" + databaseName + "\r\n" +
               "DBParams=" + HideConnectionStringPasswords(connectionString) + "\r\n" + "SQL=\r\n" + sql + "\r\n\r\n" +
               CurrentFailureMessage());
  }
  LogMessage("tADOData.FillLookupList OUT");
  return result;
}

int TADOData::RunLookup(const std::string& databaseName, const std::string& connectionString, const std::string& sql,
                        TextList& list) {
  list.Clear();
  tPositionalSql statement = RewriteNamedParameters(sql);
  tOdbcEnvironment environment;
  tOdbcConnection connection(environment, AdoToOdbcConnectionString(connectionString));
  int result = 0;
  {
    std::optional<tOdbcStatement> query;
    std::optional<tCancelSlot::tRegistration> cancellable;
    try {
      query.emplace(connection);
      cancellable.emplace(FCancel, *query);
      query->Prepare(statement.Sql);
      query->BindTexts(std::vector<std::string>(statement.Names.size()));
      query->Execute();
    } catch (...) {
      result = drQueryFailed;
      LogMessage("Error executing SQL:\r\n" + sql + "\r\n\r\n" + CurrentFailureMessage());
    }
    if (result == 0) {
      try {
        tDataSet rows;
        query->FetchInto(rows, nullptr);
        FillLookupFromRows(rows, list);
      } catch (...) {
        result = drFetchFailed;
        LogMessage("Error parsing query result: \r\n" + CurrentFailureMessage());
      }
    }
  }
  DisconnectDroppingFailure(connection);
  return result;
}

void TADOData::ForceClose() {
  LogMessage("tADOData.ForceClose IN");
  int current = FStage.load();
  while (!FStage.compare_exchange_weak(current, current == stRunning ? stCancelledWhileRunning : stCancelled)) {
  }
  FCancel.Cancel();
  LogMessage("tADOData.ForceClose OUT");
}

}  // namespace vindra
