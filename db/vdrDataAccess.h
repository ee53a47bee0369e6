#pragma once
// The data-access interface through which a database topic reaches its database, the result
// codes of its fill operations, and what the data modules share.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextList.h"
#include "db/vdrSearchControl.h"
#include "db/vdrSearchOutcome.h"
#include "dbaccess/DataSet.h"

namespace vindra {

// Result codes of FillDataSet and FillLookupList; 0 and above is success.
inline constexpr int drUnknownError = -1;
inline constexpr int drQueryFailed = -3;
inline constexpr int drNoDataTarget = -4;
inline constexpr int drFetchFailed = -5;
inline constexpr int drParamsFailed = -100;  // -100 - i: parameter i could not be set
inline constexpr int drParamsFailedLast = -120;

// A plain interface: nothing counts references; the topic that makes a data module owns it.
//
// Threads. A search may run on a worker thread while the user-interface thread goes on:
// - Search: on any thread, into a data set that no other thread touches until it returns (a
//   fresh one, adopted afterwards on the user-interface thread), under a run state of its own
//   (tSearchControl) that the caller owns. Several may run at once on one module: a stopped
//   search left to end alone shares nothing with the next. It calls BeginWork and EndWork on
//   its own thread. What it uses besides is safe from any thread: the log (records are
//   written whole or dropped, also while the log stops), the code-page conversions (fixed
//   tables), the client libraries (loaded once, on first use, by whichever thread comes
//   first) and a connection, transaction and statement of its own. It reads no message-table
//   text. When the control has a row stream, the rows go there in blocks as they are fetched,
//   and the target keeps only those that came after the last block.
// - FillDataSet: the same search under a run state of its own, with the result codes of old.
// - ForceClose: from any thread at any time; it stops every search of the module now running
//   and its lookup, and does not wait for them. Whoever then drops its interest in a result
//   must still keep the module alive until the search has returned (a stop makes that soon).
// - GetLastDuration: describes the last FillDataSet that returned.
// - LookUp: as Search, into a list of its own.
// - FillLookupList, GetErrorText: on any one thread; a lookup of this kind is stopped only by
//   ForceClose.
class IDataAccess {
 public:
  virtual ~IDataAccess() = default;
  virtual void BeginWork() = 0;
  virtual void EndWork() = 0;
  virtual int GetLastDuration() = 0;
  virtual int FillDataSet(const std::string& databaseName, const std::string& connectionParams,
                          const std::string& sql, const std::string& paramValues, tDataSet* target) = 0;
  // A lookup into `list`. `paramValues` (comma text of name=value items) gives the statement's
  // named parameters their values, bound as those of FillDataSet are; a name it lacks is the
  // empty text.
  virtual int FillLookupList(const std::string& databaseName, const std::string& connectionParams,
                             const std::string& sql, const std::string& paramValues, TextList* list) = 0;
  // A lookup whose parameters are all the empty text.
  int FillLookupList(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                     TextList* list) {
    return FillLookupList(databaseName, connectionParams, sql, std::string(), list);
  }
  virtual std::string GetErrorText(int code) = 0;
  // Callable from another thread while searches run: each stops at its next check and the
  // driver is asked to stop the statement now running.
  virtual void ForceClose() = 0;
  // The search a topic runs: FillDataSet's search, ended with its outcome, under `control`,
  // which a stop may reach from any thread before, while or after it runs.
  virtual tSearchOutcome Search(const tSearchRequest& request, tSearchControl& control, tDataSet& target) = 0;
  // The lookup a search form runs beside its window: FillLookupList's lookup under `control`,
  // as Search runs, its list bounded to `maxItems` items (the outcome's Cut says the
  // statement gave more); the outcome's Code is the number of rows read.
  virtual tSearchOutcome LookUp(const tSearchRequest& request, std::size_t maxItems, tSearchControl& control,
                                TextList& list) = 0;
};

// The message-table text of a result code: empty for 0.
std::string DataAccessErrorText(int code);

// The values of a statement's parameters, by name from the comma text of a name-value list;
// a name the list lacks gives the empty text.
std::vector<std::string> ValuesByName(const std::vector<std::string>& names, const std::string& paramValues);

// Firebird connection parameters in comma text as the log, a failure's text and the checker
// show them: the value of every item whose name is not known to be harmless (IsHarmlessParam:
// the names the binding takes, the password excepted) is left out, the item written as its
// name and "="; an item without "=" is left out whole. An ADO connection string is shown
// through LoggedConnectionString (dbaccess/AdoConnectionString.h).
std::string LoggedConnectionParams(std::string_view commaText);

// The lookup list from the rows of a lookup statement: with one column the items are named
// by the row number from 0; with two or more, column 1 names the item and column 2 is its text.
// The name-value rules hold as if each row were set in turn (a repeated name, letter case
// ignored, gives the first item the later text; an empty text removes the item), in time
// linear in the rows: a lookup may return a hundred thousand of them. `list` is replaced.
void FillLookupFromRows(tDataSet& rows, TextList& list);

// BeginWork on entry, EndWork on every way out.
class tWorkScope {
 public:
  explicit tWorkScope(IDataAccess& access) : access_(access) { access_.BeginWork(); }
  ~tWorkScope() { access_.EndWork(); }
  tWorkScope(const tWorkScope&) = delete;
  tWorkScope& operator=(const tWorkScope&) = delete;

 private:
  IDataAccess& access_;
};

// Milliseconds on a steady clock.
inline std::int64_t TickCount() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vindra
