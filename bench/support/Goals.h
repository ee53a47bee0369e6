#pragma once
// Speed goals as ratios: a measured figure against a baseline measured in the same run. Built
// into the native benchmarks and into the timing programs that run under wine.
#include <functional>
#include <string>

namespace vindra::bench {

// Wall seconds of one call of `work`.
double Seconds(const std::function<void()>& work);

// Median time in seconds of `runs` calls of `work` (after one warm-up call).
double MedianSeconds(const std::function<void()>& work, int runs = 7);

// Prints "goal NAME: RATIO (limit LIMIT) ok|over" and returns whether the goal is met.
bool ReportGoal(const std::string& name, double measured, double baseline, double limit);

// One side of a goal: `prepare` runs untimed before each timed call of `work`, and `check`
// after it (it stops the program when the call went wrong).
struct tSide {
  std::function<void()> prepare;
  std::function<void()> work;
  std::function<void()> check;
};

// Median wall seconds of each side, and median processor seconds of the whole process, which
// on a busy machine tell work from waiting for a core.
struct tTurns {
  double measured = 0;
  double baseline = 0;
  double measuredCpu = 0;
  double baselineCpu = 0;
};

// One untimed warm-up of each side, then `runs` timed turns of each, alternating, so that a
// change in the machine's load meets both sides alike.
tTurns TakeTurns(const tSide& measured, const tSide& baseline, int runs);

// Keeps the calling thread, and the threads it starts from now on, on the processor it runs
// on, and returns that processor. This machine's two processors differ in speed (the same
// fill has taken 1.8 s on one and 2.5 s on the other), and a worker could run on the other one
// than the thread that times the baseline: on one processor both sides run alike.
// On Windows the whole process is kept there. The setup failing stops the program (exit
// status 2).
int PinToThisProcessor();

}  // namespace vindra::bench
