#pragma once
// The ADO data module: the data-access interface over an ODBC data source named by an ADO
// connection string. Every call connects, runs one statement, copies the whole result into
// memory and disconnects; it writes trace records to the log. Connecting is part of running
// a search's statement, so a failing connection gives -3; a failure outside the statement of
// FillDataSet reaches the caller.
#include <memory>
#include <string>

#include "db/vdrDataModule.h"

namespace vindra {

class TADOData : public tDataModule {
 public:
  // Stages of a running search.
  static constexpr int stStarted = tSearchControl::stStarted, stRunning = 3;
  static constexpr int stCancelled = tSearchControl::stCancelled,
                       stCancelledWhileRunning = tSearchControl::stCancelledWhileRunning;

  // The database name of both fill calls is not used: the connection string names the source.
  TADOData();

  // A session as every call makes it, not yet connected: for tools that check statements
  // without running them. Connecting translates the connection string as a search does.
  static std::unique_ptr<tStatementSession> NewSession(const std::string& connectionString);
};

}  // namespace vindra
