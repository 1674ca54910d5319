#pragma once

#include <string>
#include <string_view>

namespace bridge_test {

// Reads `message` as the bridge does and holds the result against an independent JSON reader
// (nlohmann::json): the same calls are recognised, with the same id, method and argument
// count, and every argument decodes, or fails, exactly as its JSON value says for each kind.
// Returns "" when all holds, or what went wrong. Shared by the fuzz target and the suite.
std::string CheckCallMessage(std::string_view message);

}  // namespace bridge_test
