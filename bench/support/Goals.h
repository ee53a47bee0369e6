#pragma once
// Speed goals as ratios: a measured figure against a baseline measured in the same run.
#include <functional>
#include <string>

namespace vindra::bench {

// Median time in seconds of `runs` calls of `work` (after one warm-up call).
double MedianSeconds(const std::function<void()>& work, int runs = 7);

// Prints "goal NAME: RATIO (limit LIMIT) ok|over" and returns whether the goal is met.
bool ReportGoal(const std::string& name, double measured, double baseline, double limit);

}  // namespace vindra::bench
