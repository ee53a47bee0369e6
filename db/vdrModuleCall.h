#pragma once
// One call of a data module on a worker thread: a search or a lookup. The worker runs the call
// under the call's own run state (tSearchControl) while the user-interface thread goes on; the
// end comes back to the user-interface thread as a posted call. The work owns what it uses
// (shared references), so a call that is dropped can be left to end by itself: nothing it
// touches is destroyed under it, and its end is thrown away.
#include <chrono>
#include <functional>
#include <memory>

#include "base/WorkerThread.h"
#include "db/vdrSearchControl.h"

namespace vindra {

class tModuleCall {
 public:
  // From the worker: hands a step to the user-interface thread, where it runs in the order
  // posted and before the end, unless the call has been dropped by then.
  using tPostStep = std::function<void(std::function<void()> step)>;
  // Runs on the worker; it must end with what it was asked for, catching its own failures.
  using tWork = std::function<void(tSearchControl&, const tPostStep&)>;
  // Runs on the user-interface thread, once, after the work, unless the call was dropped first.
  using tOnDone = std::function<void()>;

  // Starts the work at once; throws when no thread can be made.
  tModuleCall(tWork work, tOnDone onDone);
  // Drops the call: stopped, waited for a moment, then left to end alone.
  ~tModuleCall();
  tModuleCall(const tModuleCall&) = delete;
  tModuleCall& operator=(const tModuleCall&) = delete;

  // True until the end has been delivered or the call dropped.
  bool Pending() const;
  // Stops the call and drops its end; returns at once. The stop is held by the call's run
  // state until the driver call it is meant for begins.
  void Drop();
  // Waits for the worker without dispatching anything; true when it has ended.
  bool WaitForWorker(std::chrono::milliseconds timeout) const { return worker_ ? worker_->Wait(timeout) : true; }

  // How long closing paths wait for a stopped call to end before leaving it behind.
  static constexpr std::chrono::milliseconds kStopWait{1500};

 private:
  struct tJob;
  std::shared_ptr<tJob> job_;
  std::unique_ptr<tWorkerThread> worker_;
};

}  // namespace vindra
