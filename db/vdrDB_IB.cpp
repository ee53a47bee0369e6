/*
 * Supplies the Firebird side of a statement run: a session that holds the connection, transaction
 * and statement, and the rules that the run follows. Each part is built on the one before, so
 * Connect comes first, then OpenStatement, and only then the calls that use the statement;
 * Disconnect takes the parts down in reverse.
 */
#include "db/vdrDB_IB.h"

#include <optional>

#include "dbaccess/DataSetError.h"
#include "dbaccess/FbClient.h"

namespace vindra {
namespace {

// The connection, transaction and statement of one call, through the Firebird client.
class tFbSession : public tStatementSession {
 public:
  // The client library is fetched here, so a library that cannot be loaded fails the making of the
  // session, before there is a connection.
  tFbSession(const std::string& database, const std::string& connectionParams)
      : lib_(tFbClientLibrary::Instance()), database_(database), paramsText_(connectionParams) {
    params_.SetCommaText(connectionParams);
  }

  void Connect() override { connection_.emplace(lib_, database_, params_); }
  void OpenStatement() override {
    transaction_.emplace(*connection_);
    statement_.emplace(*connection_, *transaction_);
  }
  // The client stops whatever runs on the attachment.
  tCancellable& CancelTarget() override { return *connection_; }
  void Prepare(const std::string& sql) override { statement_->Prepare(sql); }
  void Bind(const std::vector<std::string>& values) override { statement_->BindTexts(values); }
  void Execute() override { statement_->Execute(); }
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit) override {
    return statement_->FetchInto(target, gate, rowLimit);
  }
  // An item whose name is not known to be harmless keeps only its name: for such a name, x=abc is
  // shown as x=.
  std::string ConnectionText() const override { return database_ + " " + LoggedConnectionParams(paramsText_); }
  void Disconnect() noexcept override {
    // Statement and transaction were made on the connection, so they go before it is detached.
    // Resetting an empty optional does nothing, which lets this run after a Connect or
    // OpenStatement that failed.
    statement_.reset();
    transaction_.reset();
    if (!connection_) return;
    try {
      connection_->Detach();
    } catch (const tDbError&) {
      // The server went away; the handle is released all the same.
    }
  }

 private:
  const tFbClientLibrary& lib_;
  std::string database_;
  std::string paramsText_;
  TextList params_;
  // Keep this order: members are destroyed from the last to the first, so the statement and
  // transaction go before their connection even without Disconnect.
  std::optional<tFbConnection> connection_;
  std::optional<tFbTransaction> transaction_;
  std::optional<tFbStatement> statement_;
};

std::unique_ptr<tStatementSession> MakeFbSession(const std::string& database, const std::string& params) {
  return std::make_unique<tFbSession>(database, params);
}

const tModuleRules kIBRules = {
    .ClosingStage = TIBData::stClosing,
    .SetUpStage = TIBData::stSetUp,
    .RunningStage = TIBData::stConnected,
    .FetchedStage = TIBData::stFetched,
    .Connecting = tConnecting::BeforeTheStatement,
    .FillOutsideFailure = tOutsideFailure::GivesUnknownError,
    .FillFailureHead = "Error executing FillDataSet\r\n",
    .LookupFailureHead = "Error executing FillLookupList\r\n",
    .LoggedParams = LoggedConnectionParams,
    .MakeSession = MakeFbSession,
};

}  // namespace

TIBData::TIBData() : tDataModule(kIBRules) {}

std::unique_ptr<tStatementSession> TIBData::NewSession(const std::string& databaseName,
                                                      const std::string& connectionParams) {
  return MakeFbSession(databaseName, connectionParams);
}


}  // namespace vindra
