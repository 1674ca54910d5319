#pragma once

#include <string>
#include <vector>

#include "backend/plan/calendar.hpp"
#include "base/status.hpp"

namespace plan {

// The SEQUENCE of each event an export writes, kept in the debt database at `path` (table
// calendar_events, by debt and month): 0 for an event never exported, the last one's for an
// event whose day and amount are as they were then, one more when either moved. What is
// given is kept as the last export's, all in one transaction. Aligned with `events`.
base::StatusOr<std::vector<int>> EventSequences(const std::string& path, const std::vector<CalendarEvent>& events);

}  // namespace plan
