#pragma once
// One search on a worker thread. The data module fills a data set of the search's own while
// the user-interface thread goes on; the outcome comes back to the user-interface thread as a
// posted call. The search owns its run state (tSearchControl) and the worker owns what it uses
// (the module through a shared reference, its statement, its rows), so a search that is
// dropped can be left to end by itself: nothing it touches is destroyed under it, nothing it
// writes is read by the next search, and its outcome is thrown away.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/WorkerThread.h"
#include "db/vdrDataAccess.h"
#include "dbaccess/DataSet.h"

namespace vindra {

class tSearchRun {
 public:
  struct tResult {
    tSearchOutcome Outcome;
    std::int64_t EndTick = 0;  // TickCount() + 1 when the search returned
    tDataSet Rows;             // what the search delivered
  };
  // Runs on the user-interface thread, once, unless the search was dropped first.
  using tOnDone = std::function<void(tResult&)>;

  // Starts the search at once. The module must be safe to search from another thread.
  tSearchRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, tOnDone onDone);
  // Drops the search: stopped, waited for a moment, then left to end alone.
  ~tSearchRun();
  tSearchRun(const tSearchRun&) = delete;
  tSearchRun& operator=(const tSearchRun&) = delete;

  // True until the outcome has been delivered or the search dropped.
  bool Pending() const;
  // Stops the search and drops its outcome; returns at once. The stop is held by the search's
  // run state until the driver call it is meant for begins.
  void Drop();
  // Waits for the worker without dispatching anything; true when it has ended.
  bool WaitForWorker(std::chrono::milliseconds timeout) const { return worker_ ? worker_->Wait(timeout) : true; }

  // How long closing paths wait for a stopped search to end before leaving it behind.
  static constexpr std::chrono::milliseconds kStopWait{1500};

 private:
  struct tJob;
  std::shared_ptr<tJob> job_;
  std::unique_ptr<tWorkerThread> worker_;
};

}  // namespace vindra
