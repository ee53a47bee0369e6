#pragma once
// The InterBase/Firebird data module: every call connects, runs one statement in a
// read-only transaction, copies the whole result into memory and disconnects. Failures
// outside the statement (connecting, above all) give -1 with a record naming the call.
#include <memory>
#include <string>

#include "db/vdrDataAccess.h"
#include "db/vdrStatementRun.h"

namespace vindra {

class TIBData : public IDataAccess {
 public:
  // Progress of a running FillDataSet.
  static constexpr int stStarted = tStatementRun::stStarted, stClosing = 1, stSetUp = 2, stConnected = 5,
                       stFetched = 6;
  static constexpr int stCancelled = tStatementRun::stCancelled,
                       stCancelledWhileFetching = tStatementRun::stCancelledWhileRunning;

  TIBData();
  ~TIBData() override = default;
  TIBData(const TIBData&) = delete;
  TIBData& operator=(const TIBData&) = delete;

  void BeginWork() override {}
  void EndWork() override {}
  int GetLastDuration() override { return FRun.LastDuration(); }
  int FillDataSet(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                  const std::string& paramValues, tDataSet* target) override;
  using IDataAccess::FillLookupList;
  int FillLookupList(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                     const std::string& paramValues, TextList* list) override;
  std::string GetErrorText(int code) override { return DataAccessErrorText(code); }
  void ForceClose() override { FRun.ForceClose(); }
  bool LastFillCancelled() const override { return FRun.LastFillCancelled(); }
  bool FillMarkedCancelled() const override { return FRun.Stage() < 0; }

  int Stage() const { return FRun.Stage(); }

  // A session as every call makes it, not yet connected: for tools that check statements
  // without running them. Throws when the client library cannot be loaded.
  static std::unique_ptr<tStatementSession> NewSession(const std::string& databaseName,
                                                       const std::string& connectionParams);

 private:
  tStatementRun FRun;
};

}  // namespace vindra
