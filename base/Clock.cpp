/*
 * Supplies local time as calendar fields and turns such fields into a day number with a fraction.
 * NowLocal asks whichever source g_clock points to; ScopedClock swaps that pointer for the whole
 * process and puts the old one back. Nested guards must therefore end in reverse order, and a
 * source must outlive its guard.
 */
#include "base/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vindra {
namespace {

class SystemClock final : public ClockSource {
 public:
  LocalDateTime Now() const override {
#ifdef _WIN32
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
#else
    using namespace std::chrono;
    // Seconds and milliseconds come from this one reading, so they cannot straddle a second's
    // turn.
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
#endif
  }
};

constinit const SystemClock g_systemClock;
constinit std::atomic<const ClockSource*> g_clock{&g_systemClock};

// Days from 1 January 1970 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so a leap day falls at the year's end; January 1970 counts as
  // month 10 of 1969.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

LocalDateTime NowLocal() { return g_clock.load()->Now(); }

double ToDateTimeValue(const LocalDateTime& t) {
  constexpr int64_t kDaysFrom1899To1970 = 25569;
  double days = static_cast<double>(DaysFromCivil(t.year, t.month, t.day) + kDaysFrom1899To1970);
  // Noon on 2 January 1970 gives 25570 days and 43200000 ms, hence 25570.5.
  double ms = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond;
  return days + ms / 86400000.0;
}

ScopedClock::ScopedClock(const ClockSource& source) : previous_(g_clock.exchange(&source)) {}
ScopedClock::~ScopedClock() { g_clock.store(previous_); }

}  // namespace vindra
