#include "db/vdrDB_ADO.h"

#include <optional>

#include "base/Files.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/OdbcClient.h"

namespace vindra {
namespace {

// The driver manager's environment, the connection and the statement of one call.
class tOdbcSession : public tStatementSession {
 public:
  explicit tOdbcSession(const std::string& connectionString) : connectionString_(connectionString) {}

  // The translation of the connection string belongs to connecting: a provider that cannot be
  // reached, or one without an installed driver, fails here with its reason.
  void Connect() override {
    environment_.emplace();
    tOdbcTranslation odbc = TranslateAdoConnectionString(connectionString_, [this] {
      return tOdbcDriverList{InstalledOdbcDrivers(*environment_), OdbcDriversOfOtherBitnessOnly()};
    });
    odbcString_ = odbc.ConnectionString;
    if (!odbc.Driver.empty()) translation_ = " (the provider '" + odbc.Provider + "' through the ODBC driver '" + odbc.Driver + "')";
    try {
      connection_.emplace(*environment_, odbc.ConnectionString, odbc.LoginTimeoutSeconds);
    } catch (const tDbError& e) {
      // The driver says only "connect failed"; the file's absence is what the user must hear.
      if (!odbc.DatabaseFile.empty() && !FileExists(odbc.DatabaseFile))
        throw tDbError("The database file '" + odbc.DatabaseFile + "' was not found\r\n" + e.what(), e.SqlState,
                       e.NativeCode);
      if (odbc.Driver.empty()) throw;
      // The driver's message alone would not tell which driver the provider was mapped to.
      throw tDbError(std::string(e.what()) + "\r\nThe provider '" + odbc.Provider +
                         "' was translated for the ODBC driver '" + odbc.Driver +
                         "': " + LoggedConnectionString(odbc.ConnectionString),
                     e.SqlState, e.NativeCode);
    }
  }
  void OpenStatement() override {
    statement_.reset();
    transaction_.emplace(*connection_);
    statement_.emplace(*connection_);
  }
  tCancellable& CancelTarget() override { return *statement_; }
  void Prepare(const std::string& sql) override { statement_->Prepare(sql); }
  void Describe() override { statement_->DescribeResult(); }
  void Bind(const std::vector<std::string>& values) override { statement_->BindTexts(values); }
  void Execute() override { statement_->Execute(); }
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit) override {
    return statement_->FetchInto(target, gate, rowLimit);
  }
  std::vector<tFetchNote> FetchNotes() const override { return statement_->Notes(); }
  // The translation, so that a reader sees which source the ADO string reached.
  std::string ConnectionText() const override { return LoggedConnectionString(odbcString_) + translation_; }
  void Disconnect() noexcept override {
    statement_.reset();
    transaction_.reset();
    if (!connection_) return;
    try {
      connection_->Disconnect();
    } catch (const tDbError&) {
      // The source went away; the handle is released all the same.
    }
  }

 private:
  std::string connectionString_;
  std::string odbcString_;
  std::string translation_;  // which driver a provider was translated for; empty for an ODBC string
  std::optional<tOdbcEnvironment> environment_;
  std::optional<tOdbcConnection> connection_;
  std::optional<tOdbcTransaction> transaction_;  // what the statement changes is never kept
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
    .Connecting = tConnecting::WithTheStatement,
    .FillOutsideFailure = tOutsideFailure::ReachesTheCaller,
    .FillFailureHead = "Error in FillDataSet:\r\n",
    .LookupFailureHead = "Error in FillLookupList:\r\n",
    .LoggedParams = LoggedConnectionString,
    .MakeSession = MakeOdbcSession,
    .SqlDialectOf = SqlDialectOfConnectionString,
};

}  // namespace

TADOData::TADOData() : tDataModule(kADORules) {}

std::unique_ptr<tStatementSession> TADOData::NewSession(const std::string& connectionString) {
  return MakeOdbcSession({}, connectionString);
}


}  // namespace vindra
