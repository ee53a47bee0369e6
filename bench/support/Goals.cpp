#include "bench/support/Goals.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace vindra::bench {

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianSeconds(const std::function<void()>& work, int runs) {
  work();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(Seconds(work));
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

namespace {

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

tTurns TakeTurns(const tSide& measured, const tSide& baseline, int runs) {
  auto once = [](const tSide& side, std::vector<double>& wall, std::vector<double>& cpu) {
    if (side.prepare) side.prepare();
    const std::clock_t cpuStart = std::clock();
    wall.push_back(Seconds(side.work));
    cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    if (side.check) side.check();
  };
  std::vector<double> m, b, mCpu, bCpu, warmUp;
  once(measured, warmUp, warmUp);
  once(baseline, warmUp, warmUp);
  for (int i = 0; i < runs; ++i) {
    once(measured, m, mCpu);
    once(baseline, b, bCpu);
  }
  return {Median(m), Median(b), Median(mCpu), Median(bCpu)};
}

int PinToThisProcessor() {
  const int processor = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  if (processor < 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
    std::fprintf(stderr, "benchmark setup failed: pinning to one processor\n");
    std::exit(2);
  }
  return processor;
}

}  // namespace vindra::bench
