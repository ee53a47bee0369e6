/*
 * Times pieces of work and judges them as ratios to a baseline, so that a goal depends less on how
 * fast the machine is. MedianSeconds repeats Seconds for one piece of work, while TakeTurns
 * alternates two and also takes the processor time of the whole process. The resulting medians are
 * what ReportGoal divides, prints and turns into a verdict for the caller.
 */
#include "bench/support/Goals.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace vindra::bench {
namespace {

// The processor time of the whole process so far, in seconds (the C library's clock counts
// wall time on Windows).
double ProcessorSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  // The two 32-bit halves make one 64-bit count: high 1 and low 0 give 4294967296 ticks, about
  // 429.5 seconds.
  auto ticks = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100-nanosecond units
#else
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

}  // namespace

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
  // With 7 runs this is index 3, the middle one; an even count takes the upper of the two middle
  // times. `runs` must be at least 1, or there is no element to read.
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
  // Both clocks start after `prepare` and are read before `check`, so neither adds to a figure.
  // Those two may be left empty, but `work` must be set: calling an empty function throws.
  auto once = [](const tSide& side, std::vector<double>& wall, std::vector<double>& cpu) {
    if (side.prepare) side.prepare();
    const double cpuStart = ProcessorSeconds();
    wall.push_back(Seconds(side.work));
    cpu.push_back(ProcessorSeconds() - cpuStart);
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
#ifdef _WIN32
  // The whole process: Windows gives a new thread the process's processors.
  const int processor = static_cast<int>(GetCurrentProcessorNumber());
  // The range test comes first because shifting by the mask's full width or more is undefined.
  const bool pinned = processor < static_cast<int>(sizeof(DWORD_PTR) * 8) &&
                      SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR{1} << processor);
#else
  const int processor = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (processor >= 0) CPU_SET(processor, &set);
  const bool pinned = processor >= 0 && sched_setaffinity(0, sizeof set, &set) == 0;
#endif
  if (!pinned) {
    std::fprintf(stderr, "benchmark setup failed: pinning to one processor\n");
    std::exit(2);
  }
  return processor;
}

}  // namespace vindra::bench
