#pragma once

#include <string>
#include <vector>

#include "backend/backup/backup_folder.hpp"

namespace backup {

// How many backups are kept: the newest of each of the 7 latest days that have one, of each
// of the 4 latest weeks (Monday to Sunday) and of each of the 12 latest months; a backup any
// of the three keeps stays. The newest is always kept.
inline constexpr int kDailyKept = 7;
inline constexpr int kWeeklyKept = 4;
inline constexpr int kMonthlyKept = 12;

// The names of the backups the rule removes, from `listed` (newest first, as ListBackups
// gives them), judged by the local day each was made.
std::vector<std::string> BackupsToRemove(const std::vector<Listed>& listed);

}  // namespace backup
