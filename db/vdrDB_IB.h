#pragma once
// The InterBase/Firebird data module: every call connects, runs one statement in a
// read-only transaction, copies the whole result into memory and disconnects.
#include <atomic>
#include <optional>
#include <string>

#include "db/vdrDataAccess.h"
#include "dbaccess/Cancellation.h"

namespace vindra {

class TIBData : public IDataAccess {
 public:
  // Progress of a running FillDataSet.
  static constexpr int stStarted = 0, stClosing = 1, stSetUp = 2, stConnected = 5, stFetched = 6;
  static constexpr int stCancelled = -1, stCancelledWhileFetching = -555;

  TIBData() = default;
  ~TIBData() override = default;
  TIBData(const TIBData&) = delete;
  TIBData& operator=(const TIBData&) = delete;

  void BeginWork() override {}
  void EndWork() override {}
  int GetLastDuration() override { return FLastDuration; }
  int FillDataSet(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                  const std::string& paramValues, tDataSet* target) override;
  int FillLookupList(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                     TextList* list) override;
  std::string GetErrorText(int code) override { return DataAccessErrorText(code); }
  void ForceClose() override;

  int Stage() const { return FStage; }

 private:
  // Empty when the fill was cancelled before the statement ran.
  std::optional<int> FillFromServer(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                     const std::string& paramValues, tDataSet& target);
  // Moves the stage on unless ForceClose has marked it cancelled; false when it has.
  bool Advance(int stage);
  bool Cancelled() const { return FStage < 0; }

  std::atomic<int> FStage{stStarted};
  std::atomic<int> FLastDuration{0};
  std::atomic<tDataSet*> FTarget{nullptr};
  tCancelSlot FCancel;
};

}  // namespace vindra
