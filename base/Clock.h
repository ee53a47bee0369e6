#pragma once
// The clock of the system: local date and time with milliseconds. Tests put a clock of
// their own in place with ScopedClock.
#include <cstdint>

namespace vindra {

struct LocalDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual LocalDateTime Now() const = 0;
};

LocalDateTime NowLocal();

// Days since 30 December 1899 with the time of day as the fraction (the host's date-time value).
double ToDateTimeValue(const LocalDateTime& t);

// Puts `source` in place of the system clock for its lifetime.
class ScopedClock {
 public:
  explicit ScopedClock(const ClockSource& source);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const ClockSource* previous_;
};

}  // namespace vindra
