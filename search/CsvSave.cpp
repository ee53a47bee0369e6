#include "search/CsvSave.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/Failure.h"
#include "base/Files.h"
#include "base/WorkerThread.h"
#include "ui/Forms.h"

namespace vindra {

// Shared by the worker and the user-interface thread. `Stopping` and `Reading` are the
// worker's to read and the owner's to wait on; `Dropped`, `Ended` and the handlers belong to
// the user-interface thread, where every posted step runs.
struct tCsvSave::tState : std::enable_shared_from_this<tState> {
  std::atomic<bool> Stopping{false};
  std::mutex Mutex;
  std::condition_variable ReadingEnded;
  bool Reading = true;
  bool Dropped = false;
  bool Ended = false;
  tOnProgress OnProgress;
  tOnEnd OnEnd;

  void FinishReading() {
    {
      std::lock_guard lock(Mutex);
      Reading = false;
    }
    ReadingEnded.notify_all();
  }
  // From the worker: the steps the user-interface thread runs unless the save is gone.
  void PostProgress(int percent) {
    ui::Post([self = shared_from_this(), percent] {
      if (!self->Dropped && !self->Ended && self->OnProgress) self->OnProgress(percent);
    });
  }
  void PostEnd(tEnd end, std::string failure) {
    ui::Post([self = shared_from_this(), end, failure = std::move(failure)] {
      if (self->Dropped || self->Ended) return;
      self->Ended = true;
      if (self->OnEnd) self->OnEnd(end, failure);
    });
  }
};

tCsvSave::tCsvSave(std::unique_ptr<tShownResult> result, char separator, std::string path, tOnProgress onProgress,
                   tOnEnd onEnd)
    : state_(std::make_shared<tState>()) {
  state_->OnProgress = std::move(onProgress);
  state_->OnEnd = std::move(onEnd);
  std::shared_ptr<tShownResult> shown = std::move(result);
  worker_ = std::make_unique<tWorkerThread>([state = state_, shown, separator, path = std::move(path)] {
    std::optional<std::string> text;
    std::string failure;
    try {
      const int rows = std::max(1, shown->RowCount());
      int lastPercent = -1;
      text = CsvText(*shown, separator, [&](int written) {
        if (state->Stopping) return false;
        if (const int percent = static_cast<int>(100LL * written / rows); percent != lastPercent)
          state->PostProgress(lastPercent = percent);
        return true;
      });
    } catch (...) {
      failure = CurrentFailureMessage();  // no memory for the text, say
    }
    state->FinishReading();
    if (!failure.empty()) return state->PostEnd(tEnd::Failed, failure);
    if (!text) return state->PostEnd(tEnd::Stopped, {});
    try {
      ReplaceFileContents(path, *text);
    } catch (...) {
      return state->PostEnd(tEnd::Failed, CurrentFailureMessage());
    }
    state->PostEnd(tEnd::Saved, {});
  });
}

tCsvSave::~tCsvSave() {
  state_->Dropped = true;
  state_->Stopping = true;
  // The worker reads rows the owner is about to let go: it looks at the stop every few
  // thousand rows.
  std::unique_lock lock(state_->Mutex);
  state_->ReadingEnded.wait(lock, [this] { return !state_->Reading; });
}

void tCsvSave::Stop() { state_->Stopping = true; }

bool tCsvSave::Running() const { return !state_->Ended; }

}  // namespace vindra
