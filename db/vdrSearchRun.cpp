#include "db/vdrSearchRun.h"

#include "base/Failure.h"
#include "db/vdrDBUnits.h"
#include "support/uLog.h"
#include "ui/Forms.h"

namespace vindra {

// Shared by the worker, the posted delivery and the owner. `Dropped`, `Delivered` and
// `OnDone` belong to the user-interface thread; the worker writes `Result` before it posts
// the delivery, and the backend's queue orders the two. `Control` is the search's own.
struct tSearchRun::tJob {
  std::shared_ptr<IDataAccess> Module;
  tSearchRequest Request;
  tSearchControl Control;
  tResult Result;
  tOnDone OnDone;
  bool Dropped = false;
  bool Delivered = false;

  void Search() {
    try {
      Result.Outcome = Module->Search(Request, Control, Result.Rows);
    } catch (...) {
      // A module breaks its word to end every search with an outcome: the search failed.
      Result.Outcome = {.End = tSearchEnd::Failed, .Code = drUnknownError,
                        .Failure = {.Text = CurrentFailureMessage()}};
      LogMessage("The search failed: " + Result.Outcome.Failure.Text);
    }
    Result.EndTick = TickCount() + 1;
  }

  void Deliver() {
    if (Dropped || Delivered) return;
    Delivered = true;
    tOnDone done = std::move(OnDone);
    if (done) done(Result);
  }
};

tSearchRun::tSearchRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, tOnDone onDone)
    : job_(std::make_shared<tJob>()) {
  job_->Module = std::move(module);
  job_->Request = std::move(request);
  job_->OnDone = std::move(onDone);
  worker_ = std::make_unique<tWorkerThread>([job = job_] {
    job->Search();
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
  job_->Control.Stop();
}

void WaitForSearchWorkers() {
#ifndef _WIN32
  // Natively nothing holds the library for a worker; on Windows each worker holds it, and
  // at process exit the system has ended them already.
  tWorkerThread::WaitForAll(std::chrono::seconds(5));
#endif
}

}  // namespace vindra
