#pragma once
// The run state of one search: its stage, what can stop the driver call it is in, and a stop
// request. It is made when the search starts and owned by it (shared with the thread that
// runs it), so nothing one search writes is ever read by another, even when a stopped search
// is still ending beside the next one on the same data module.
#include <atomic>
#include <climits>

#include "dbaccess/Cancellation.h"

namespace vindra {

class tRowStream;

class tSearchControl {
 public:
  static constexpr int stStarted = 0, stCancelled = -1, stCancelledWhileRunning = -555;

  tSearchControl() = default;
  tSearchControl(const tSearchControl&) = delete;
  tSearchControl& operator=(const tSearchControl&) = delete;

  // From any thread, at any time, any number of times: marks the search stopped
  // (stCancelledWhileRunning in its running stage, else stCancelled; once stopped while
  // running it stays so) and asks the driver call now under way to stop. The request is held:
  // a search that has not reached its statement yet never runs it, and every later step
  // looks at it before it begins.
  void Stop() noexcept;
  bool Stopped() const { return stage_ < 0; }
  int Stage() const { return stage_; }

  // On the search's thread. The stage in which a stop counts as one while the statement runs.
  void SetRunningStage(int stage) { runningStage_ = stage; }
  // Moves the stage on unless the search is stopped; false when it is.
  bool Advance(int stage);

  // Where a search hands its rows while it fetches, set on the search's thread before it
  // starts; null (the default, and for lookups): every row comes with the outcome.
  void SetRowStream(tRowStream* stream) { rowStream_ = stream; }
  tRowStream* RowStream() const { return rowStream_; }

  // Holds `target` as what stops the driver call in progress, for the scope's lifetime.
  // Look at Stopped() after making one: a stop that came before found nothing to stop.
  class tCallScope {
   public:
    tCallScope(tSearchControl& control, tCancellable& target) : registration_(control.slot_, target) {}

   private:
    tCancelSlot::tRegistration registration_;
  };

 private:
  std::atomic<int> stage_{stStarted};
  std::atomic<int> runningStage_{INT_MIN};
  tCancelSlot slot_;
  tRowStream* rowStream_ = nullptr;
};

}  // namespace vindra
