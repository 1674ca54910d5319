#pragma once

#include <string_view>

namespace fixtures {

// debt.db files as earlier releases made them: their CREATE statements and rows, as SQL text
// (tests/store/fixtures/*.sql).
std::string_view FirstRelease();
std::string_view PaymentsBeforeKinds();
std::string_view LedgerBeforeKeptPlans();
std::string_view KeptPlansUnversioned();

}  // namespace fixtures
