#pragma once
// One search on a worker thread. The data module fills a data set of the search's own while
// the user-interface thread goes on; the outcome comes back to the user-interface thread as a
// posted call. The worker owns what it uses (the module through a shared reference, its
// statement, its rows), so a search that is dropped can be left to end by itself: nothing it
// touches is destroyed under it, and its outcome is thrown away.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/WorkerThread.h"
#include "db/vdrDataAccess.h"
#include "dbaccess/DataSet.h"

namespace vindra {

class tSearchRun {
 public:
  struct tRequest {
    std::string DatabaseName;
    std::string ConnectionParams;
    std::string Sql;
    std::string Values;
  };
  struct tOutcome {
    int Count = 0;                 // the module's result: rows found, or a negative code
    std::int64_t EndTick = 0;      // TickCount() + 1 when the fill returned
    bool Raised = false;           // the fill threw instead of returning a code
    std::string Failure;           // the text of what it threw
    tDataSet Rows;                 // what the fill delivered
  };
  // Runs on the user-interface thread, once, unless the search was dropped first.
  using tOnDone = std::function<void(tOutcome&)>;

  // Starts the fill at once. The module must be safe to fill from another thread and to stop
  // with ForceClose from this one.
  tSearchRun(std::shared_ptr<IDataAccess> module, tRequest request, tOnDone onDone);
  // Drops the search: stopped, waited for a moment, then left to end alone.
  ~tSearchRun();
  tSearchRun(const tSearchRun&) = delete;
  tSearchRun& operator=(const tSearchRun&) = delete;

  // True until the outcome has been delivered or the search dropped.
  bool Pending() const;
  // Asks the module to stop the fill and drops the outcome; returns at once.
  void Drop();
  // Waits for the worker without dispatching anything; true when it has ended.
  bool WaitForWorker(std::chrono::milliseconds timeout) const { return worker_ ? worker_->Wait(timeout) : true; }

  // How long closing paths wait for a stopped fill to end before leaving it behind.
  static constexpr std::chrono::milliseconds kStopWait{1500};

 private:
  struct tJob;
  std::shared_ptr<tJob> job_;
  std::unique_ptr<tWorkerThread> worker_;
  // Repeats the stop request until the fill has taken it (a request made before the fill
  // began is forgotten when it begins); ends with the fill.
  std::unique_ptr<tWorkerThread> canceller_;
};

}  // namespace vindra
