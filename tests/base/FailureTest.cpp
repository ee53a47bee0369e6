#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Failure.h"

namespace vindra {
namespace {

std::vector<std::string> g_reported;

// A failure dropped on purpose reaches the sink with where it happened and its message; with
// no sink installed it goes nowhere and costs nothing.
TEST(DroppedFailure, ReachesTheInstalledSinkWithWhereAndWhat) {
  SetDroppedFailureSink([](const std::string& text) { g_reported.push_back(text); });
  try {
    throw std::runtime_error("no more handles");
  } catch (...) {
    ReportDroppedFailure("Drawing grGrid");
  }
  try {
    throw 42;
  } catch (...) {
    ReportDroppedFailure("A worker's task");
  }
  SetDroppedFailureSink(nullptr);
  try {
    throw std::runtime_error("unseen");
  } catch (...) {
    ReportDroppedFailure("Tearing down");
  }
  EXPECT_EQ(g_reported, (std::vector<std::string>{"Drawing grGrid failed: no more handles",
                                                  "A worker's task failed: unknown failure"}));
}

}  // namespace
}  // namespace vindra
