#pragma once

#include <string>

namespace base {

// A day of the calendar.
struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31

  auto operator<=>(const Date&) const = default;
};

// Today in the user's local time zone.
Date LocalToday();

// The present moment in UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTimestampNow();

}  // namespace base
