#pragma once
// A search and a lookup on a worker thread (each a tModuleCall): the data module fills a data
// set or a list of the call's own while the user-interface thread goes on, and the outcome
// comes back to the user-interface thread with the rows. A call that is dropped is left to
// end by itself: nothing it writes is read by the next one, and its outcome is thrown away.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "db/vdrDataAccess.h"
#include "db/vdrModuleCall.h"
#include "dbaccess/DataSet.h"
#include "search/vdrSearchFormOwner.h"

namespace vindra {

class tSearchRun {
 public:
  struct tResult {
    tSearchOutcome Outcome;
    std::int64_t EndTick = 0;  // TickCount() + 1 when the search returned
    tDataSet Rows;             // what the search delivered after the last block
  };
  // Runs on the user-interface thread for each block of rows the fetch hands over while it
  // goes on (tRowStream), in order and before the end, until the search is dropped; the rows
  // are the receiver's to take.
  using tOnRows = std::function<void(tDataSet& block)>;
  // Runs on the user-interface thread, once, unless the search was dropped first.
  using tOnDone = std::function<void(tResult&)>;

  // Starts the search at once. The module must be safe to search from another thread. Without
  // `onRows` every row comes with the end.
  tSearchRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, tOnRows onRows, tOnDone onDone);

  // True until the outcome has been delivered or the search dropped.
  bool Pending() const { return call_.Pending(); }
  // Stops the search and drops its outcome; returns at once.
  void Drop() { call_.Drop(); }
  // Waits for the worker without dispatching anything; true when it has ended.
  bool WaitForWorker(std::chrono::milliseconds timeout) const { return call_.WaitForWorker(timeout); }

  static constexpr std::chrono::milliseconds kStopWait = tModuleCall::kStopWait;

 private:
  tSearchRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, tOnRows onRows, tOnDone onDone,
             const std::shared_ptr<tResult>& result);
  tModuleCall call_;
};

// One lookup on a worker thread, the way a search runs: its list comes back to the
// user-interface thread with how it ended.
class tLookupRun : public tRunningLookup {
 public:
  // Runs on the user-interface thread, once, unless the lookup was stopped first.
  using tOnDone = std::function<void(const tSearchOutcome& outcome, TextList& items)>;

  // Starts the lookup at once, its list bounded to `maxItems`.
  tLookupRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, std::size_t maxItems, tOnDone onDone);

  void Stop() override { call_.Drop(); }

 private:
  struct tResult;
  tLookupRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, std::size_t maxItems, tOnDone onDone,
             const std::shared_ptr<tResult>& result);
  tModuleCall call_;
};

}  // namespace vindra
