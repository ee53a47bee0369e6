#pragma once
// A clock the test sets and moves by hand; it replaces the system clock while it lives.
#include <atomic>
#include <mutex>

#include "base/Clock.h"

namespace vindra::test {

class FakeClock final : public ClockSource {
 public:
  explicit FakeClock(LocalDateTime start) : now_(start), scope_(*this) {}
  LocalDateTime Now() const override {
    std::lock_guard<std::mutex> guard(lock_);
    return now_;
  }
  void Set(LocalDateTime t) {
    std::lock_guard<std::mutex> guard(lock_);
    now_ = t;
  }

 private:
  mutable std::mutex lock_;
  LocalDateTime now_;
  ScopedClock scope_;
};

}  // namespace vindra::test
