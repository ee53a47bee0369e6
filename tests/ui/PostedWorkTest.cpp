// Work handed to the user-interface thread: from worker threads, in posting order, on the
// thread that pumps, with failures reported and leftovers dropped.
#include <atomic>
#include <thread>

#include "tests/ui/UiFixture.h"
#include "ui/Application.h"

namespace vindra::ui::test {
namespace {

using namespace std::chrono_literals;
using PostedWorkTest = UiTest;

TEST_F(PostedWorkTest, WorkFromWorkerThreadsRunsOnThePumpingThreadInPostingOrder) {
  constexpr int kThreads = 4, kEach = 250;
  std::vector<std::vector<int>> seen(kThreads);  // touched only on this thread
  // Atomic because a run on a wrong thread, the very failure counted here, would increment it from
  // several threads at once.
  std::atomic<int> foreignThreadRuns = 0;
  int done = 0;
  const auto uiThread = std::this_thread::get_id();
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Post([&, t, i] {
          if (std::this_thread::get_id() != uiThread) ++foreignThreadRuns;
          seen[t].push_back(i);
          ++done;
        });
      }
    });
  }
  const bool finished = backend.PumpUntil([&] { return done == kThreads * kEach; }, 60s);
  // Joined before the fatal assertion: ASSERT_TRUE returns on failure, and destroying a
  // std::thread that is still joinable ends the program.
  for (auto& w : workers) w.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(foreignThreadRuns, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
    // Order is checked per worker only; how the work of different workers interleaves is left
    // open.
    EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
  }
}

TEST_F(PostedWorkTest, NothingRunsUntilPumpedAndWorkPostedByWorkRunsAfterIt) {
  std::vector<std::string> order;
  Post([&] {
    order.push_back("first");
    // Queued while "first" runs, so it lands behind "second", which was posted before pumping
    // began. The same ProcessMessages call still gets to it.
    Post([&] { order.push_back("posted by first"); });
  });
  Post([&] { order.push_back("second"); });
  EXPECT_TRUE(order.empty());
  ProcessMessages();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST_F(PostedWorkTest, PumpUntilReturnsFalseWhenTheTimeoutPassesFirst) {
  bool ran = false;
  EXPECT_FALSE(backend.PumpUntil([] { return false; }, 20ms));
  Post([&] { ran = true; });
  // A pump that timed out leaves the queue usable for later work.
  EXPECT_TRUE(backend.PumpUntil([&] { return ran; }, 20ms));
}

TEST_F(PostedWorkTest, AFailingPieceOfWorkIsReportedAndTheRestStillRuns) {
  bool after = false;
  Post([] { throw UiError("work failed"); });
  Post([&] { after = true; });
  ProcessMessages();
  EXPECT_EQ(backend.Errors(), (std::vector<std::string>{"work failed"}));
  EXPECT_TRUE(after);
}

TEST_F(PostedWorkTest, WorkLeftWhenTheBackendGoesIsDroppedUnrun) {
  bool ran = false;
  auto held = std::make_shared<int>(0);
  {
    // A backend of its own, so that the end of the block destroys it with the work still queued.
    HeadlessBackend other;
    other.Post([&ran, held] { ran = true; });
    // One reference is held here and one by the copy captured in the queued work.
    EXPECT_EQ(held.use_count(), 2);
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1);  // the work and what it captured are gone
}

}  // namespace
}  // namespace vindra::ui::test
