#pragma once
// The ADO data module: the data-access interface over an ODBC data source named by an ADO
// connection string. Every call connects, runs one statement, copies the whole result into
// memory and disconnects; it writes trace records to the log. Connecting is part of running
// a search's statement, so a failing connection gives -3; a failure outside the statement of
// a search reaches the caller.
#include <memory>
#include <string>

#include "db/vdrDataAccess.h"
#include "db/vdrStatementRun.h"

namespace vindra {

class TADOData : public IDataAccess {
 public:
  static constexpr int stStarted = tStatementRun::stStarted, stRunning = 3;
  static constexpr int stCancelled = tStatementRun::stCancelled,
                       stCancelledWhileRunning = tStatementRun::stCancelledWhileRunning;

  TADOData();
  ~TADOData() override = default;
  TADOData(const TADOData&) = delete;
  TADOData& operator=(const TADOData&) = delete;

  void BeginWork() override {}
  void EndWork() override {}
  int GetLastDuration() override { return FRun.LastDuration(); }
  // The database name is not used: the connection string names the source.
  int FillDataSet(const std::string& databaseName, const std::string& connectionString, const std::string& sql,
                  const std::string& paramValues, tDataSet* target) override;
  using IDataAccess::FillLookupList;
  int FillLookupList(const std::string& databaseName, const std::string& connectionString, const std::string& sql,
                     const std::string& paramValues, TextList* list) override;
  std::string GetErrorText(int code) override { return DataAccessErrorText(code); }
  void ForceClose() override { FRun.ForceClose(); }
  bool LastFillCancelled() const override { return FRun.LastFillCancelled(); }
  bool FillMarkedCancelled() const override { return FRun.Stage() < 0; }

  int Stage() const { return FRun.Stage(); }

  // A session as every call makes it, not yet connected: for tools that check statements
  // without running them. Connecting translates the connection string as a search does.
  static std::unique_ptr<tStatementSession> NewSession(const std::string& connectionString);

 private:
  tStatementRun FRun;
};

}  // namespace vindra
