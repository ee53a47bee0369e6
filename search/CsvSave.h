#pragma once
// A shown result saved as a CSV file beside the window: the text is built on a worker, then
// written in place of the file in one step (ReplaceFileContents), also on the worker, while
// the user-interface thread goes on (the gauge moves, Escape stops it). The caller keeps the
// rows it reads unchanged until the text is built (the search form stays locked meanwhile).
// A stopped save writes no file; a failed one leaves the old file as it was.
#include <functional>
#include <memory>
#include <string>

#include "search/ResultExport.h"

namespace vindra {

class tWorkerThread;

class tCsvSave {
 public:
  enum class tEnd { Saved, Stopped, Failed };
  // Both run on the user-interface thread, until the save is destroyed: how much of the text
  // is built, and how the save ended (with the failure's reason).
  using tOnProgress = std::function<void(int percent)>;
  using tOnEnd = std::function<void(tEnd end, const std::string& failure)>;

  // Starts at once; throws when no thread can be made.
  tCsvSave(std::unique_ptr<tShownResult> result, char separator, std::string path, tOnProgress onProgress,
           tOnEnd onEnd);
  // Stops the save and waits until the worker reads the result no more; a file being written
  // then is finished alone, and nothing more is heard of it.
  ~tCsvSave();
  tCsvSave(const tCsvSave&) = delete;
  tCsvSave& operator=(const tCsvSave&) = delete;

  // Asks the worker to stop building the text: the end follows soon as Stopped, or as Saved or
  // Failed when the file was being written already.
  void Stop();
  // Until the end has been heard.
  bool Running() const;

 private:
  struct tState;
  std::shared_ptr<tState> state_;
  std::unique_ptr<tWorkerThread> worker_;
};

}  // namespace vindra
