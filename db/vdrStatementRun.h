#pragma once
// The course of one call of a data module, the same for every client binding: connect, run
// one statement, copy its whole result into memory, disconnect; the stages at which ForceClose
// stops a search; the result codes and the log records. A module states how it differs in
// its tModuleRules and reaches its database through a tStatementSession of its binding.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextList.h"
#include "dbaccess/Cancellation.h"
#include "dbaccess/DataSet.h"
#include "dbaccess/Fetch.h"
#include "dbaccess/SqlParameters.h"

namespace vindra {

class IDataAccess;

// One call's connection and statement through one client binding, made for the call and
// releasing every handle it holds when it goes.
class tStatementSession {
 public:
  virtual ~tStatementSession() = default;
  virtual void Connect() = 0;
  // What the statement needs besides the connection (a transaction, a statement handle).
  virtual void OpenStatement() = 0;
  // What stops the running statement from another thread; valid after OpenStatement.
  virtual tCancellable& CancelTarget() = 0;
  // Prepares `sql` (positional markers), binds the values in order as text and executes it.
  // A value that cannot be set throws tBindError with its position.
  virtual void Run(const std::string& sql, const std::vector<std::string>& values) = 0;
  // Defines the target's fields from the result and appends every row, asking `gate` before
  // each; ends with the target open, or closed when stopped or failed.
  virtual tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate) = 0;
  // Ends the connection; a failure is dropped, as the rows are in memory already.
  virtual void Disconnect() noexcept = 0;

  // For tools that check statements without running them (after OpenStatement): prepares
  // `sql` (positional markers); a statement the database refuses throws with its message.
  virtual void Prepare(const std::string& sql) = 0;
  // What the session connects with, as a log record may show it (no password value): the
  // database and its parameters, or the connection string the driver manager is given.
  virtual std::string ConnectionText() const = 0;
};

// Where the data modules differ.
struct tModuleRules {
  // Names the trace records ("<name>.FillDataSet IN", "SQL: ...", "<name>.ForceClose OUT"...);
  // null for a module that writes none.
  const char* TraceName = nullptr;
  // The stages a search passes (see tStatementRun). A stage equal to the one before it is
  // only a check for ForceClose.
  int ClosingStage = 0;
  int SetUpStage = 0;
  int RunningStage = 0;  // ForceClose in this stage marks the search cancelled while it runs
  int FetchedStage = 0;
  // Connecting is part of running the statement: a failing connection fails the statement
  // (-3), and the search is in its running stage while it connects.
  bool ConnectsWithTheStatement = false;
  // Heads of the records of a failure outside the statement (result -1), e.g.
  // "Error executing FillDataSet\r\n". A null fill head lets such a failure reach the caller.
  const char* FillFailureHead = nullptr;
  const char* LookupFailureHead = nullptr;
  // The connection parameters as a log record may show them.
  std::string (*HidePasswords)(std::string_view params) = nullptr;
  // A session for the database name and connection parameters; may throw (client missing).
  std::unique_ptr<tStatementSession> (*MakeSession)(const std::string& database, const std::string& params) = nullptr;
  // How the statements read for the connection parameters: where quotes and comments are.
  tSqlDialect (*SqlDialectOf)(std::string_view params) = [](std::string_view) { return tSqlDialect::Standard; };
};

// The state a data module keeps between its calls, and the calls themselves.
class tStatementRun {
 public:
  static constexpr int stStarted = 0, stCancelled = -1, stCancelledWhileRunning = -555;

  // `module` hears BeginWork and EndWork around each fill.
  tStatementRun(IDataAccess& module, const tModuleRules& rules) : module_(module), rules_(rules) {}
  tStatementRun(const tStatementRun&) = delete;
  tStatementRun& operator=(const tStatementRun&) = delete;

  // A search into `target`: the stages closing, set up (named parameters rewritten and their
  // values looked up), running (connected, or connecting when the module connects with the
  // statement) and fetched. A ForceClose seen at a stage boundary leaves at once with 0. The
  // statement step first clears the target's index and filter, then runs the statement and
  // replaces the target's fields and rows with those of the result; it gives the record count,
  // -100 - i when parameter i cannot be set, or -3 with the record "Error executing SQL:" and
  // the target closed (a ForceClose while it runs stops it that way too). -4 without a target.
  int FillDataSet(const std::string& database, const std::string& params, const std::string& sql,
                  const std::string& paramValues, tDataSet* target);
  // A lookup into `list`, its named parameters bound as a search's are (a name that
  // `paramValues` lacks is the empty text): 0, -1, -3, -4, -5, or -100 - i when parameter i
  // cannot be set.
  int FillLookupList(const std::string& database, const std::string& params, const std::string& sql,
                     const std::string& paramValues, TextList* list);
  // From any thread: marks a search cancelled (-555 in its running stage, else -1) and asks
  // the driver to stop the statements now running. Never fails.
  void ForceClose() noexcept;

  int Stage() const { return stage_; }
  // Milliseconds of the last search plus one; 0 while one runs or after one left early.
  int LastDuration() const { return lastDuration_; }
  // Whether the last search ended without its rows after ForceClose marked it cancelled.
  bool LastFillCancelled() const { return lastFillCancelled_; }

 private:
  // Empty when ForceClose stopped the search before its statement.
  std::optional<int> RunSearch(const std::string& database, const std::string& params, const std::string& sql,
                               const std::string& paramValues, tDataSet& target);
  // Connects first unless `connected`, which it sets once the session is connected.
  int RunStatement(const std::shared_ptr<tStatementSession>& session, const tPositionalSql& statement,
                   const std::vector<std::string>& values, const std::string& sql, tDataSet& target,
                   bool& connected);
  // Connects a search's session so that ForceClose can stop the wait: false when it did, and
  // the connect then ends alone (see tConnectAttempt). Throws what connecting threw.
  bool ConnectUnlessCancelled(const std::shared_ptr<tStatementSession>& session);
  int RunLookup(tStatementSession& session, const tPositionalSql& statement, const std::vector<std::string>& values,
                const std::string& sql, TextList& list);
  // Moves the stage on unless ForceClose has marked it cancelled; false when it has.
  bool Advance(int stage);
  bool Cancelled() const { return stage_ < 0; }
  // "<trace name>.<step>" when the module writes trace records.
  void Trace(const std::string& step) const;

  IDataAccess& module_;
  const tModuleRules& rules_;
  std::atomic<int> stage_{stStarted};
  std::atomic<int> lastDuration_{0};
  std::atomic<bool> lastFillCancelled_{false};
  std::atomic<tDataSet*> target_{nullptr};
  // A search and a lookup register apart, so a lookup never takes the place of a search.
  tCancelSlot searchCancel_;
  tCancelSlot lookupCancel_;
};

}  // namespace vindra
