#pragma once
// What the search form asks of the topic that shows it. The form stands below the topics and
// knows its topic only through this; the topic answers on the user-interface thread.
#include <string>

#include "base/TextList.h"
#include "dbaccess/DataSet.h"
#include "dbaccess/SqlScanner.h"

namespace vindra {

class ISearchFormOwner {
 public:
  // Starts a search with the fields' values (comma text of Param<N>=value items).
  virtual void RunSearch(const std::string& values) = 0;
  // Stops the running search at once.
  virtual void StopSearch() = 0;
  // Escape with no search running: the topic closes (a dependent one goes back to its parent).
  virtual void CloseTopic() = 0;
  // Runs a lookup statement into `list`, `values` (comma text of name=value items) bound to its
  // named parameters as data: the data module's result code.
  virtual int LookUp(const std::string& sql, const std::string& values, TextList& list) = 0;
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
