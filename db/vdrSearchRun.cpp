#include "db/vdrSearchRun.h"

#include <atomic>
#include <thread>

#include "base/Failure.h"
#include "db/vdrDBUnits.h"
#include "ui/Forms.h"

namespace vindra {

// Shared by the worker, the posted delivery and the owner. `Dropped` and `OnDone` belong to
// the user-interface thread; the worker writes `Outcome` before it posts the delivery, and the
// backend's queue orders the two.
struct tSearchRun::tJob {
  std::shared_ptr<IDataAccess> Module;
  tRequest Request;
  tOutcome Outcome;
  tOnDone OnDone;
  bool Dropped = false;
  bool Delivered = false;
  std::atomic<bool> Stopping{false};  // set by Drop, read by the worker and the canceller
  std::atomic<bool> Finished{false};  // set by the worker when the fill has returned

  void Fill() {
    if (Stopping) {  // dropped before the worker got here: nothing to run
      Outcome.Count = drQueryFailed;
      Finished = true;
      return;
    }
    try {
      Outcome.Count = Module->FillDataSet(Request.DatabaseName, Request.ConnectionParams, Request.Sql,
                                          Request.Values, &Outcome.Rows);
    } catch (...) {
      Outcome.Raised = true;
      Outcome.Failure = CurrentFailureMessage();
    }
    Outcome.EndTick = TickCount() + 1;
    Finished = true;
  }

  // Asks the module to stop until the fill has taken the request or has returned, for a
  // bounded time: a driver that cannot be interrupted keeps its mark and is not asked again.
  void KeepStopping() {
    constexpr auto kStep = std::chrono::milliseconds(20);
    for (int i = 0; i < 1500 && !Finished; ++i) {
      if (!Module->FillMarkedCancelled()) Module->ForceClose();
      std::this_thread::sleep_for(kStep);
    }
  }

  void Deliver() {
    if (Dropped || Delivered) return;
    Delivered = true;
    tOnDone done = std::move(OnDone);
    if (done) done(Outcome);
  }
};

tSearchRun::tSearchRun(std::shared_ptr<IDataAccess> module, tRequest request, tOnDone onDone)
    : job_(std::make_shared<tJob>()) {
  job_->Module = std::move(module);
  job_->Request = std::move(request);
  job_->OnDone = std::move(onDone);
  worker_ = std::make_unique<tWorkerThread>([job = job_] {
    job->Fill();
    // Through whatever backend is installed by then: with none the outcome has nobody to go to.
    ui::Post([job] { job->Deliver(); });
  });
}

tSearchRun::~tSearchRun() {
  if (!Pending()) return;
  Drop();
  WaitForWorker(kStopWait);
}

bool tSearchRun::Pending() const { return !job_->Dropped && !job_->Delivered; }

void tSearchRun::Drop() {
  if (!Pending()) return;
  job_->Dropped = true;
  job_->OnDone = nullptr;
  job_->Stopping = true;
  try {
    job_->Module->ForceClose();
    if (!job_->Finished) canceller_ = std::make_unique<tWorkerThread>([job = job_] { job->KeepStopping(); });
  } catch (...) {
    // Stopping is a request; a module that cannot stop is left to end by itself.
  }
}

void WaitForSearchWorkers() {
#ifndef _WIN32
  // Natively nothing holds the library for a worker; on Windows each worker holds it, and
  // at process exit the system has ended them already.
  tWorkerThread::WaitForAll(std::chrono::seconds(5));
#endif
}

}  // namespace vindra
