#pragma once
// Cancelling a running statement from another thread. The thread that runs the statement
// registers what can stop it for as long as it runs; a canceller reaches it through the slot.
#include <mutex>

namespace vindra {

class tCancellable {
 public:
  virtual ~tCancellable() = default;
  // Asks the driver to stop the statement now running; callable from any thread.
  virtual void Cancel() noexcept = 0;
};

class tCancelSlot {
 public:
  void Cancel() noexcept {
    std::lock_guard lock(mutex_);
    if (target_) target_->Cancel();
  }

  // Holds `target` in the slot for the registration's lifetime.
  class tRegistration {
   public:
    tRegistration(tCancelSlot& slot, tCancellable& target) : slot_(slot) { slot_.Set(&target); }
    ~tRegistration() { slot_.Set(nullptr); }
    tRegistration(const tRegistration&) = delete;
    tRegistration& operator=(const tRegistration&) = delete;

   private:
    tCancelSlot& slot_;
  };

 private:
  void Set(tCancellable* target) {
    std::lock_guard lock(mutex_);
    target_ = target;
  }
  std::mutex mutex_;
  tCancellable* target_ = nullptr;
};

}  // namespace vindra
