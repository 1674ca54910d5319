#pragma once

#include <ctime>

namespace base {

// A moment in the local time zone: the calendar fields and the zone's offset from UTC then.
struct LocalTime {
  std::tm fields{};
  long utcOffsetSeconds = 0;  // east of UTC is positive
};

LocalTime LocalTimeAt(std::time_t moment);

}  // namespace base
