#pragma once
// The ADO data module: the data-access interface over an ODBC data source named by an ADO
// connection string. Every call connects, runs one statement, copies the whole result into
// memory and disconnects; it writes trace records to the log.
#include <atomic>
#include <string>

#include "db/vdrDataAccess.h"
#include "dbaccess/Cancellation.h"

namespace vindra {

class TADOData : public IDataAccess {
 public:
  static constexpr int stStarted = 0, stRunning = 3;
  static constexpr int stCancelled = -1, stCancelledWhileRunning = -555;

  TADOData() = default;
  ~TADOData() override = default;
  TADOData(const TADOData&) = delete;
  TADOData& operator=(const TADOData&) = delete;

  void BeginWork() override {}
  void EndWork() override {}
  int GetLastDuration() override { return FLastDuration; }
  // The database name is not used: the connection string names the source.
  int FillDataSet(const std::string& databaseName, const std::string& connectionString, const std::string& sql,
                  const std::string& paramValues, tDataSet* target) override;
  int FillLookupList(const std::string& databaseName, const std::string& connectionString, const std::string& sql,
                     TextList* list) override;
  std::string GetErrorText(int code) override { return DataAccessErrorText(code); }
  void ForceClose() override;

  int Stage() const { return FStage; }

 private:
  int RunSearch(const std::string& connectionString, const std::string& sql, const std::string& paramValues,
                tDataSet& target);
  int RunLookup(const std::string& databaseName, const std::string& connectionString, const std::string& sql,
                TextList& list);

  std::atomic<int> FStage{stStarted};
  std::atomic<int> FLastDuration{0};
  tCancelSlot FCancel;
};

}  // namespace vindra
