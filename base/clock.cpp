/*
 * Counts days between dates, writes dates as text and reads the system clock for today and the
 * present moment. Day arithmetic goes through <chrono>'s serial days; the text functions use a
 * Date's fields as they stand and do not check them.
 */
#include "base/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/local_time.hpp"

namespace base {

namespace {

// A day past the month's end runs on into the next: 30 February 2027 counts as 2 March.
std::chrono::sys_days DayOf(const Date& date) {
  return std::chrono::year_month_day{std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
                                     std::chrono::day(static_cast<unsigned>(date.day))};
}

}  // namespace

// From 2027-01-31 to 2027-03-01 gives 29.
int64_t DaysFrom(const Date& from, const Date& to) { return (DayOf(to) - DayOf(from)).count(); }

std::string DateText(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string LongMonthText(const Date& date) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  // January gives 12 % 12 = 0 and December 23 % 12 = 11; the month 0 of a default Date also lands
  // on December, inside the array.
  return std::string(kMonths[(date.month + 11) % 12]) + " " + std::to_string(date.year);
}

std::string LongDateText(const Date& date) { return std::to_string(date.day) + " " + LongMonthText(date); }

Date LocalToday() {
  // std::tm counts years from 1900 and months from 0.
  const std::tm& fields = LocalTimeAt(std::time(nullptr)).fields;
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
}

// From the calendar types of <chrono> alone: UTC needs no platform call.
std::string UtcTimestampNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  // What is left after midnight, split up: 47109 seconds become 13:05:09.
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

}  // namespace base
