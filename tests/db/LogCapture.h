#pragma once
// Runs the system's log into a temporary host directory for one test and reads its records back.
#include <string>
#include <vector>

#include "tests/db/ScratchDir.h"
#include "tests/common/TempDir.h"

namespace vindra::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The texts of the records written so far, without their time stamps, in order.
  std::vector<std::string> Records() const;
  // All records joined, for searching.
  std::string All() const;

 private:
  ScratchDir dir_;
};

}  // namespace vindra::test
