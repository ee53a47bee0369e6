#include "bench/support/Goals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace vindra::bench {

double MedianSeconds(const std::function<void()>& work, int runs) {
  work();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

bool ReportGoal(const std::string& name, double measured, double baseline, double limit) {
  double ratio = baseline > 0 ? measured / baseline : 0.0;
  bool ok = ratio <= limit;
  std::printf("goal %s: %.2f (limit %.2f) %s\n", name.c_str(), ratio, limit, ok ? "ok" : "over");
  std::fflush(stdout);
  return ok;
}

}  // namespace vindra::bench
