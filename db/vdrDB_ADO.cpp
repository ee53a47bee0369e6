#include "db/vdrDB_ADO.h"

#include <optional>

#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/OdbcClient.h"

namespace vindra {
namespace {

// The driver manager's environment, the connection and the statement of one call.
class tOdbcSession : public tStatementSession {
 public:
  explicit tOdbcSession(const std::string& connectionString) : connectionString_(connectionString) {}

  // The translation of the connection string belongs to connecting: another provider fails here.
  void Connect() override {
    environment_.emplace();
    odbcString_ = AdoToOdbcConnectionString(connectionString_);
    connection_.emplace(*environment_, odbcString_);
  }
  void OpenStatement() override { statement_.emplace(*connection_); }
  tCancellable& CancelTarget() override { return *statement_; }
  void Run(const std::string& sql, const std::vector<std::string>& values) override {
    statement_->Prepare(sql);
    statement_->BindTexts(values);
    statement_->Execute();
  }
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate) override { return statement_->FetchInto(target, gate); }
  void Prepare(const std::string& sql) override { statement_->Prepare(sql); }
  // The translation, so that a reader sees which source the ADO string reached.
  std::string ConnectionText() const override { return HideConnectionPasswords(odbcString_); }
  void Disconnect() noexcept override {
    statement_.reset();
    if (!connection_) return;
    try {
      connection_->Disconnect();
    } catch (...) {
      // The source went away; the handle is released all the same.
    }
  }

 private:
  std::string connectionString_;
  std::string odbcString_;
  std::optional<tOdbcEnvironment> environment_;
  std::optional<tOdbcConnection> connection_;
  std::optional<tOdbcStatement> statement_;
};

std::unique_ptr<tStatementSession> MakeOdbcSession(const std::string&, const std::string& connectionString) {
  return std::make_unique<tOdbcSession>(connectionString);
}

const tModuleRules kADORules = {
    .TraceName = "tADOData",
    .ClosingStage = TADOData::stStarted,
    .SetUpStage = TADOData::stStarted,
    .RunningStage = TADOData::stRunning,
    .FetchedStage = TADOData::stRunning,
    .ConnectsWithTheStatement = true,
    .FillFailureHead = nullptr,
    .LookupFailureHead = "Error in FillLookupList:\r\n",
    .HidePasswords = HideConnectionStringPasswords,
    .MakeSession = MakeOdbcSession,
};

}  // namespace

TADOData::TADOData() : FRun(*this, kADORules) {}

std::unique_ptr<tStatementSession> TADOData::NewSession(const std::string& connectionString) {
  return MakeOdbcSession({}, connectionString);
}

int TADOData::FillDataSet(const std::string& databaseName, const std::string& connectionString,
                          const std::string& sql, const std::string& paramValues, tDataSet* target) {
  return FRun.FillDataSet(databaseName, connectionString, sql, paramValues, target);
}

int TADOData::FillLookupList(const std::string& databaseName, const std::string& connectionString,
                             const std::string& sql, TextList* list) {
  return FRun.FillLookupList(databaseName, connectionString, sql, list);
}

}  // namespace vindra
