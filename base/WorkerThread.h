#pragma once
// A thread that runs one piece of work and that its owner may leave behind.
//
// The owner can wait for the work with a time limit; when it goes first, the thread goes on
// alone and ends by itself. Whatever the work uses must therefore be owned by the work itself
// (shared pointers), never borrowed from the owner.
//
// On Windows the thread holds a reference to the module that contains this code, so the
// library stays loaded until the thread has ended, even when the host frees it earlier.
#include <chrono>
#include <functional>
#include <memory>

namespace vindra {

class tWorkerThread {
 public:
  // Starts `work` at once. A failure thrown by the work ends it quietly: the work itself must
  // catch what it wants to report.
  explicit tWorkerThread(std::function<void()> work);
  // Leaves the thread to finish alone when it has not finished yet.
  ~tWorkerThread();
  tWorkerThread(const tWorkerThread&) = delete;
  tWorkerThread& operator=(const tWorkerThread&) = delete;

  bool Finished() const;
  // Waits until the work has finished or the time is up; true when it has finished.
  bool Wait(std::chrono::milliseconds timeout) const;

  // Threads of this kind still running in the process (natively; a library unloaded under a
  // running thread would pull its code away, so the unit that owns them waits for them).
  static int Running();
  static bool WaitForAll(std::chrono::milliseconds timeout);

  struct tState;

 private:
  std::shared_ptr<tState> state_;
};

}  // namespace vindra
