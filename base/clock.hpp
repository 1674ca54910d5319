#pragma once

#include <cstdint>
#include <string>

namespace base {

// A day of the calendar.
struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31

  auto operator<=>(const Date&) const = default;
};

// The days from `from` to `to`: 0 on the same day, negative when `to` comes first.
int64_t DaysFrom(const Date& from, const Date& to);

// "2027-01-15".
std::string DateText(const Date& date);
// "15 January 2027": every date a sentence names is written so.
std::string LongDateText(const Date& date);
// "January 2027": the month of `date`, for sentences.
std::string LongMonthText(const Date& date);

// Today in the user's local time zone.
Date LocalToday();

// The present moment in UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTimestampNow();

}  // namespace base
