#pragma once
// The InterBase/Firebird data module: every call connects, runs one statement in a
// read-only transaction, copies the whole result into memory and disconnects. Failures
// outside the statement (connecting, above all) give -1 with a record naming the call.
#include <memory>
#include <string>

#include "db/vdrDataModule.h"

namespace vindra {

class TIBData : public tDataModule {
 public:
  // Stages of a running search.
  static constexpr int stStarted = tSearchControl::stStarted, stClosing = 1, stSetUp = 2, stConnected = 5,
                       stFetched = 6;
  static constexpr int stCancelled = tSearchControl::stCancelled,
                       stCancelledWhileFetching = tSearchControl::stCancelledWhileRunning;

  TIBData();

  // A session as every call makes it, not yet connected: for tools that check statements
  // without running them. Throws when the client library cannot be loaded.
  static std::unique_ptr<tStatementSession> NewSession(const std::string& databaseName,
                                                       const std::string& connectionParams);
};

}  // namespace vindra
