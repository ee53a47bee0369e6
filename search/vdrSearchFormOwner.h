#pragma once
// What the search form asks of the topic that shows it. The form stands below the topics and
// knows its topic only through this; the topic answers on the user-interface thread.
#include <functional>
#include <memory>
#include <string>

#include "base/TextList.h"
#include "dbaccess/DataSet.h"
#include "dbaccess/SqlScanner.h"

namespace vindra {

// A lookup running beside the form's window. Stop drops its end and asks it to stop, and
// returns at once; destroying it does the same and waits a moment for it to end.
class tRunningLookup {
 public:
  virtual ~tRunningLookup() = default;
  virtual void Stop() = 0;
};

// How a lookup ended: with its list, failed (the topic has logged why), or stopped.
enum class tLookupEnd { Items, Failed, Stopped };
using tLookupDone = std::function<void(tLookupEnd end, TextList& items)>;

class ISearchFormOwner {
 public:
  // Starts a search with the fields' values (comma text of Param<N>=value items).
  virtual void RunSearch(const std::string& values) = 0;
  // Stops the running search at once.
  virtual void StopSearch() = 0;
  // Escape with no search running: the topic closes (a dependent one goes back to its parent).
  virtual void CloseTopic() = 0;
  // Starts a lookup statement beside the window, `values` (comma text of name=value items)
  // bound to its named parameters as data. `onDone` follows on the user-interface thread
  // unless the lookup is dropped first (by destroying what this returns, which also stops
  // it); null when no lookup could start (the topic has logged why).
  virtual std::unique_ptr<tRunningLookup> StartLookup(const std::string& sql, const std::string& values,
                                                      tLookupDone onDone) = 0;
  // How the topic's database reads a lookup statement: where its quotes and comments are, and
  // whether a parameter standing for a quoted literal must carry the literal's type.
  virtual tSqlDialect SqlDialect() = 0;
  virtual bool TypesLiteralParameters() const = 0;
  // Writes one record of the topic to the log: what the form did not do, and why.
  virtual void LogRecord(const std::string& text) = 0;
  // Enter on the current row of `result`: the topic opens its dependent topic with what the
  // row hands down; false when it opens none.
  virtual bool RowChosen(const tDataSet& result) = 0;

 protected:
  ~ISearchFormOwner() = default;
};

}  // namespace vindra
