#pragma once
// A data module whose first BeginWork (the first step of a fill) waits until the test lets it
// go on, so that a test can act at that point from its own thread without racing the fill.
#include <future>

namespace vindra::test {

template <class Module>
class HeldModule : public Module {
 public:
  void BeginWork() override {
    if (held_) return;
    held_ = true;
    entered_.set_value();
    release_.get_future().wait();
  }
  // Waits until the fill has begun and stands at BeginWork.
  void WaitUntilHeld() { entered_.get_future().wait(); }
  void Release() { release_.set_value(); }

 private:
  bool held_ = false;
  std::promise<void> entered_, release_;
};

}  // namespace vindra::test
