#include "db/vdrModuleCall.h"

#include "ui/Forms.h"

namespace vindra {

// Shared by the worker, the posted delivery and the owner. `Dropped`, `Delivered` and
// `OnDone` belong to the user-interface thread; the work writes its results before the worker
// posts the delivery, and the backend's queue orders the two. `Control` is the call's own.
struct tModuleCall::tJob {
  tWork Work;
  tSearchControl Control;
  tOnDone OnDone;
  bool Dropped = false;
  bool Delivered = false;

  void Deliver() {
    if (Dropped || Delivered) return;
    Delivered = true;
    tOnDone done = std::move(OnDone);
    if (done) done();
  }
};

tModuleCall::tModuleCall(tWork work, tOnDone onDone) : job_(std::make_shared<tJob>()) {
  job_->Work = std::move(work);
  job_->OnDone = std::move(onDone);
  worker_ = std::make_unique<tWorkerThread>([job = job_] {
    const tPostStep post = [job](std::function<void()> step) {
      ui::Post([job, step = std::move(step)] {
        if (!job->Dropped && !job->Delivered) step();
      });
    };
    job->Work(job->Control, post);
    // Through whatever backend is installed by then: with none the end has nobody to go to.
    ui::Post([job] { job->Deliver(); });
  });
}

tModuleCall::~tModuleCall() {
  if (!Pending()) return;
  Drop();
  WaitForWorker(kStopWait);
}

bool tModuleCall::Pending() const { return !job_->Dropped && !job_->Delivered; }

void tModuleCall::Drop() {
  if (!Pending()) return;
  job_->Dropped = true;
  job_->OnDone = nullptr;
  job_->Control.Stop();
}

}  // namespace vindra
