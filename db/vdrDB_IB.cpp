#include "db/vdrDB_IB.h"

#include <optional>

#include "base/CommaText.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/FbClient.h"
#include "dbaccess/SqlParameters.h"
#include "base/Failure.h"
#include "support/uLog.h"

namespace vindra {
namespace {


TextList ParamLines(const std::string& connectionParams) {
  TextList lines;
  lines.SetCommaText(connectionParams);
  return lines;
}

void DetachDroppingFailure(tFbConnection& connection) {
  try {
    connection.Detach();
  } catch (const std::exception&) {
    // The rows are in memory already; a failed disconnect changes nothing for the caller.
  }
}

}  // namespace

bool TIBData::Advance(int stage) {
  int current = FStage.load();
  while (current >= 0)
    if (FStage.compare_exchange_weak(current, stage)) return true;
  return false;
}

int TIBData::FillDataSet(const std::string& databaseName, const std::string& connectionParams,
                         const std::string& sql, const std::string& paramValues, tDataSet* target) {
  FStage = stStarted;
  FTarget = target;
  try {
    tWorkScope work(*this);
    FLastDuration = 0;
    std::int64_t t0 = TickCount();
    std::optional<int> result;
    if (!target) result = drNoDataTarget;
    else if (Advance(stClosing)) result = FillFromServer(databaseName, connectionParams, sql, paramValues, *target);
    FTarget = nullptr;
    // A fill left early (no target, or cancelled before it ran) keeps the duration at 0.
    if (!result) return 0;
    if (*result != drNoDataTarget) FLastDuration = static_cast<int>(TickCount() + 1 - t0);
    return *result;
  } catch (...) {
    LogMessage("Error executing FillDataSet\r\nDBName=" + databaseName + "\r\n" +
               "DBParams=" + HidePasswordParams(connectionParams) + "\r\n" + "Params=" + paramValues + "\r\n" +
               "SQL=\r\n" + sql + "\r\n\r\n" + CurrentFailureMessage());
    FTarget = nullptr;
    return drUnknownError;
  }
}

std::optional<int> TIBData::FillFromServer(const std::string& databaseName, const std::string& connectionParams,
                            const std::string& sql, const std::string& paramValues, tDataSet& target) {
  // Nothing stays open between calls, so there is nothing to close first.
  if (!Advance(stSetUp)) return std::nullopt;
  tPositionalSql statement = RewriteNamedParameters(sql);
  std::vector<std::string> values = ValuesByName(statement.Names, paramValues);
  if (Cancelled()) return std::nullopt;

  const tFbClientLibrary& lib = tFbClientLibrary::Instance();
  tFbConnection connection(lib, databaseName, ParamLines(connectionParams));
  if (!Advance(stConnected)) return std::nullopt;
  int result = 0;
  {
    tCancelSlot::tRegistration cancellable(FCancel, connection);
    try {
      target.Close();
      target.SetIndexName("");
      target.SetFiltered(false);
      target.SetFilter("");
      tFbTransaction transaction(connection);
      tFbStatement query(connection, transaction);
      query.Prepare(statement.Sql);
      query.BindTexts(values);
      query.Execute();
      tFetchEnd end = query.FetchInto(target, [this] { return FStage != stCancelledWhileFetching; });
      if (end == tFetchEnd::Stopped) throw tDbError("The fetch was cancelled");
      Advance(stFetched);
      result = static_cast<int>(target.RecordCount());
    } catch (const tBindError& e) {
      target.Close();
      result = drParamsFailed - e.Index;
    } catch (...) {
      target.Close();
      result = drQueryFailed;
      LogMessage("Error executing SQL:\r\n" + sql + "\r\n\r\n" + CurrentFailureMessage());
    }
  }
  DetachDroppingFailure(connection);
  return result;
}

int TIBData::FillLookupList(const std::string& databaseName, const std::string& connectionParams,
                            const std::string& sql, TextList* list) {
  try {
    tWorkScope work(*this);
    if (!list) return drNoDataTarget;
    list->Clear();
    tPositionalSql statement = RewriteNamedParameters(sql);
    const tFbClientLibrary& lib = tFbClientLibrary::Instance();
    tFbConnection connection(lib, databaseName, ParamLines(connectionParams));
    int result = 0;
    {
      tCancelSlot::tRegistration cancellable(FCancel, connection);
      std::optional<tFbTransaction> transaction;
      std::optional<tFbStatement> query;
      try {
        transaction.emplace(connection);
        query.emplace(connection, *transaction);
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
          FillLookupFromRows(rows, *list);
        } catch (...) {
          result = drFetchFailed;
          LogMessage("Error parsing query result: \r\n" + CurrentFailureMessage());
        }
      }
    }
    DetachDroppingFailure(connection);
    return result;
  } catch (...) {
    LogMessage("Error executing FillLookupList\r\nDBName=" + databaseName + "\r\n" +
               "DBParams=" + HidePasswordParams(connectionParams) + "\r\n" + "SQL=\r\n" + sql + "\r\n\r\n" +
               CurrentFailureMessage());
    return drUnknownError;
  }
}

void TIBData::ForceClose() {
  try {
    int current = FStage.load();
    while (!FStage.compare_exchange_weak(current, current == stConnected ? stCancelledWhileFetching : stCancelled)) {
    }
    FCancel.Cancel();
  } catch (...) {
    // Closing down must not fail the caller.
  }
}

}  // namespace vindra
