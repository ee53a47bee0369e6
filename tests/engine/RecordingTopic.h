/*
 * Turns the calls a topic receives into text lines that tests compare in order. The strings passed
 * in steer the failures: a name containing "Failing" makes Show throw, and the address "bad" does
 * the same for ShowAddress.
 */
#pragma once
// A topic kind for tests that writes every call it receives into one journal.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vdrEngine.h"

namespace vindra::test {

// An inline function has one static list for the whole program, so lines stay from test to test
// until someone clears them.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class RecordingTopic : public tCustomTopic {
 public:
  explicit RecordingTopic(const std::string& name) : tCustomTopic(name) { Journal().push_back("create " + name); }
  ~RecordingTopic() override { Journal().push_back("destroy " + Name()); }
  std::int32_t Show(tVindraEngine& engine, const std::string& param) override {
    // Written before the throw, so a failed show is in the journal too.
    Journal().push_back("show " + Name() + " [" + param + "]" + (engine.CurrentTopic() == this ? " current" : ""));
    if (Name().find("Failing") != std::string::npos) throw std::runtime_error("cannot show");
    return 0;
  }
  std::int32_t ShowAddress(tVindraEngine&, const std::string& address) override {
    Journal().push_back("address " + address);
    if (address == "bad") throw std::runtime_error("cannot open");
    return 0;
  }
  void Close(tCloseReason reason) override { Journal().push_back("close " + Name() + " " + std::to_string(reason)); }
};

}  // namespace vindra::test
