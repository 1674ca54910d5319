#include "base/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/local_time.hpp"

namespace base {

Date LocalToday() {
  const std::tm& fields = LocalTimeAt(std::time(nullptr)).fields;
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
}

// From the calendar types of <chrono> alone: UTC needs no platform call.
std::string UtcTimestampNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

}  // namespace base
