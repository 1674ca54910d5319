// Days and months as sentences write them, and the days between two dates.
#include "base/clock.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ReadableDates, ADayIsWrittenOutWithItsMonthsNameAndItsYear) {
  const struct {
    base::Date date;
    const char* day;
    const char* month;
  } cases[] = {
      {{2027, 2, 4}, "4 February 2027", "February 2027"},  {{2027, 1, 1}, "1 January 2027", "January 2027"},
      {{2026, 12, 31}, "31 December 2026", "December 2026"}, {{2028, 2, 29}, "29 February 2028", "February 2028"},
      {{1899, 12, 31}, "31 December 1899", "December 1899"}, {{9999, 9, 9}, "9 September 9999", "September 9999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::LongDateText(c.date), c.day);
    EXPECT_EQ(base::LongMonthText(c.date), c.month);
    // Ten characters is the length of a date such as 2027-02-04, so the year 9999 and one-digit
    // days and months have to fit it too.
    EXPECT_EQ(base::DateText(c.date).size(), 10u);
  }
}

// The result is the second date minus the first, with its sign. From 28 February to 1 March is 2
// days in 2028, which has a 29 February, and going back over that month's end in 2027 gives -1.
TEST(ReadableDates, DaysFromCountsAcrossMonthsAndLeapDays) {
  EXPECT_EQ(base::DaysFrom({2027, 2, 4}, {2027, 2, 4}), 0);
  EXPECT_EQ(base::DaysFrom({2028, 2, 28}, {2028, 3, 1}), 2);
  EXPECT_EQ(base::DaysFrom({2027, 3, 1}, {2027, 2, 28}), -1);
}

}  // namespace
