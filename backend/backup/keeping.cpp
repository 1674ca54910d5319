#include "backend/backup/keeping.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "base/clock.hpp"

namespace backup {
namespace {

// The day of a manifest's "made" (2027-03-01T09:30:12), or nothing when it is not one.
std::optional<base::Date> DayMade(const std::string& made) {
  int year = 0, month = 0, day = 0;
  if (made.size() < 10 || std::sscanf(made.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) return std::nullopt;
  return base::Date{year, month, day};
}

// One of the three rules: the newest backup of each of the latest `count` periods.
struct Rule {
  int count;
  std::optional<int64_t> last;  // the period of the backup it kept last

  bool Keeps(int64_t period) {
    if (count == 0 || last == period) return false;
    last = period;
    --count;
    return true;
  }
};

}  // namespace

std::vector<std::string> BackupsToRemove(const std::vector<Listed>& listed) {
  constexpr base::Date kMonday{1970, 1, 5};
  Rule daily{kDailyKept, {}};
  Rule weekly{kWeeklyKept, {}};
  Rule monthly{kMonthlyKept, {}};
  std::vector<std::string> removed;
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::optional<base::Date> day = DayMade(listed[i].manifest.made);
    if (!day) continue;  // a backup whose day cannot be told is left alone
    const int64_t days = base::DaysFrom(kMonday, *day);
    const int64_t week = days >= 0 ? days / 7 : (days - 6) / 7;
    const int64_t month = int64_t{day->year} * 12 + day->month;
    const bool kept = daily.Keeps(days) | weekly.Keeps(week) | monthly.Keeps(month);
    if (!kept && i > 0) removed.push_back(listed[i].name);
  }
  return removed;
}

}  // namespace backup
