#pragma once

#include <string>
#include <string_view>

namespace base_test {

// Reads `text` as every reader of outside JSON does (base::json::ReadTree, both kinds of
// tree) and holds the result against what the limits promise: a tree only for text the scan
// passed, never deeper than 64 levels, every string valid UTF-8 (so that dumping it without
// repair cannot throw), the repaired text read as the same tree by nlohmann_json's own
// parser; a refusal only with a fault. "" when all holds, or what went wrong. Shared by the
// fuzz target and the suite.
std::string CheckJsonInput(std::string_view text);

}  // namespace base_test
