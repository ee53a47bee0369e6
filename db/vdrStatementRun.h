#pragma once
// The course of one call of a data module, the same for every client binding: connect, run
// one statement, copy its whole result into memory, disconnect; the stages at which a stop
// ends a search; the result codes, the outcome and the log records. A module states how it
// differs in its tModuleRules and reaches its database through a tStatementSession of its
// binding. Each search runs under a tSearchControl of its own; the module keeps only what
// outlives a call (its rules, the searches now running, so that ForceClose reaches them, and
// the duration of the last FillDataSet).
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextList.h"
#include "db/vdrSearchControl.h"
#include "db/vdrSearchOutcome.h"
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
  // Prepares `sql` (positional markers); a statement the database refuses throws with its
  // message. Also used by tools that check statements without running them.
  virtual void Prepare(const std::string& sql) = 0;
  // Has the database describe the prepared statement's result, for tools that check statements
  // without running them: where preparing sends nothing to the server, this is what does.
  virtual void Describe() {}
  // Binds the values in order as text; a value that cannot be set throws tBindError with its
  // position.
  virtual void Bind(const std::vector<std::string>& values) = 0;
  virtual void Execute() = 0;
  // Defines the target's fields from the result and appends every row, or the first
  // `rowLimit` (kAllRows: no bound), asking `gate` before each; ends with the target open, or
  // closed when stopped or failed.
  virtual tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit) = 0;
  // The columns of the last fetch whose values could not all be read as their type (they show
  // the driver's text): one log record each.
  virtual std::vector<tFetchNote> FetchNotes() const { return {}; }
  // Ends the connection; a failure is dropped, as the rows are in memory already.
  virtual void Disconnect() noexcept = 0;
  // What the session connects with, as a log record may show it (no password value): the
  // database and its parameters, or the connection string the driver manager is given.
  virtual std::string ConnectionText() const = 0;
};

// When a search connects: before its statement (a failing connection is a failure of the
// module, -1) or as part of running it (a failure of the statement, -3).
enum class tConnecting { BeforeTheStatement, WithTheStatement };

// What FillDataSet does with a failure outside its statement: give -1 with its log record, or
// let it reach the caller. A search through Search always ends with an outcome.
enum class tOutsideFailure { GivesUnknownError, ReachesTheCaller };

// Where the data modules differ.
struct tModuleRules {
  // Names the trace records ("<name>.FillDataSet IN", "SQL: ...", "<name>.ForceClose OUT"...);
  // empty for a module that writes none.
  std::string_view TraceName;
  // The stages a search passes (see tSearchControl). A stage equal to the one before it is
  // only a check for a stop.
  int ClosingStage = 0;
  int SetUpStage = 0;
  int RunningStage = 0;  // a stop in this stage marks the search cancelled while it runs
  int FetchedStage = 0;
  tConnecting Connecting = tConnecting::BeforeTheStatement;
  tOutsideFailure FillOutsideFailure = tOutsideFailure::GivesUnknownError;
  // Heads of the records of a failure outside the statement (result -1), e.g.
  // "Error executing FillDataSet\r\n".
  std::string_view FillFailureHead;
  std::string_view LookupFailureHead;
  // The connection parameters as a log record may show them: harmless values only.
  std::string (*LoggedParams)(std::string_view params) = nullptr;
  // A session for the database name and connection parameters; may throw (client missing).
  std::unique_ptr<tStatementSession> (*MakeSession)(const std::string& database, const std::string& params) = nullptr;
  // How the statements read for the connection parameters: where quotes and comments are.
  tSqlDialect (*SqlDialectOf)(std::string_view params) = [](std::string_view) { return tSqlDialect::Standard; };
};

// The calls of a data module and what it keeps between them.
class tStatementRun {
 public:
  // `module` hears BeginWork and EndWork around each fill.
  tStatementRun(IDataAccess& module, const tModuleRules& rules) : module_(module), rules_(rules) {}
  tStatementRun(const tStatementRun&) = delete;
  tStatementRun& operator=(const tStatementRun&) = delete;

  // A search into `target` under `control`, on any thread: the stages closing, set up (named
  // parameters rewritten and their values looked up), running (connected, or connecting when
  // the module connects with the statement) and fetched. A stop seen at a stage boundary ends
  // it as cancelled at once (code 0, the target as it was). The statement step first clears
  // the target's index and filter, then runs the statement and replaces the target's fields
  // and rows with those of the result. Every failure and every stop that interrupts the
  // statement leaves the target closed. The outcome's log record is written here and nowhere
  // else.
  tSearchOutcome Search(const tSearchRequest& request, tSearchControl& control, tDataSet& target);
  // A search under a control of its own, as the data-access interface gives it: the record
  // count, -100 - i when parameter i cannot be set, -3 when the statement failed, -1 (or the
  // failure itself, as the rules say) when anything else failed, -4 without a target.
  int FillDataSet(const std::string& database, const std::string& params, const std::string& sql,
                  const std::string& paramValues, tDataSet* target);
  // A lookup into `list` under `control`, on any thread, the way a search runs (stages, stops,
  // named parameters bound as data), always connecting before its statement: at most
  // `maxItems` rows become items, and the outcome says when the result had more (Cut, with a
  // log record). Codes: the rows read; -1, -3, -5 (the rows could not be read), or -100 - i
  // when parameter i cannot be set. `list` is replaced; it is empty unless rows came.
  tSearchOutcome LookUp(const tSearchRequest& request, std::size_t maxItems, tSearchControl& control,
                        TextList& list);
  // A lookup under a control of its own and without a bound: 0, -1, -3, -4, -5, or -100 - i.
  int FillLookupList(const std::string& database, const std::string& params, const std::string& sql,
                     const std::string& paramValues, TextList* list);
  // From any thread: stops every search and lookup of the module now running. Never fails.
  void ForceClose() noexcept;

  // Milliseconds of the last FillDataSet plus one; 0 while one runs or after one left early.
  int LastDuration() const { return lastDuration_; }

 private:
  class tActiveSearch;
  // Where a lookup's course differs from a search's.
  struct tCallShape {
    bool Lookup = false;
    tConnecting Connecting = tConnecting::BeforeTheStatement;
    tOutsideFailure OutsideFailure = tOutsideFailure::GivesUnknownError;
    std::size_t RowLimit = kAllRows;
  };
  tCallShape SearchShape(tOutsideFailure outsideFailure) const;
  tSearchOutcome Run(const tSearchRequest& request, tSearchControl& control, tDataSet& target,
                     const tCallShape& shape);
  tSearchOutcome RunSearch(const tSearchRequest& request, tSearchControl& control, tDataSet& target,
                           const tCallShape& shape);
  // Connects first unless `connected`, which it sets once the session is connected.
  tSearchOutcome RunStatement(const std::shared_ptr<tStatementSession>& session, const tPositionalSql& statement,
                              const std::vector<std::string>& values, tSearchControl& control, tDataSet& target,
                              const tCallShape& shape, bool& connected);
  // Connects a search's session so that a stop can end the wait: false when it did, and the
  // connect then ends alone (see tConnectAttempt). Throws what connecting threw.
  bool ConnectUnlessStopped(const std::shared_ptr<tStatementSession>& session, tSearchControl& control);
  void LogOutcome(const tSearchRequest& request, const tSearchOutcome& outcome, const tCallShape& shape) const;
  // A value shown as text instead of its column's type is no failure, but the log says so.
  void LogFetchNotes(const tStatementSession& session) const;
  // "<trace name>.<step>" when the module writes trace records.
  void Trace(const std::string& step) const;

  IDataAccess& module_;
  const tModuleRules& rules_;
  std::atomic<int> lastDuration_{0};
  std::mutex activeMutex_;
  std::vector<tSearchControl*> active_;  // the searches and lookups now running, for ForceClose
};

}  // namespace vindra
