#pragma once

#include <string>
#include <string_view>

namespace backup_test {

// Reads `text` as Import does (ReadExport, then CheckImported on 15 March 2027) and holds the
// result against an independent reading of what it accepted: every entry of a known kind,
// dated on a real day from 1900 to that day, its balance after made from its balance before,
// amount and interest, and following the entry before it; every balance date a real day not
// after it; every kept plan's start a month and its balances from 0 to the largest amount. A
// refusal is a short text (at most 600 bytes). "" when all holds, or what went wrong. Shared by
// the fuzz target and the suite.
std::string CheckImportDocument(std::string_view text);

}  // namespace backup_test
