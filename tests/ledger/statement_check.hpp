#pragma once

#include <string>
#include <string_view>

// What must hold of whatever bytes a statement reader is given: it refuses with a short
// text, or answers accounts whose every field is within its limits, valid UTF-8, with real
// dates, amounts within the largest, and a JSON answer that parses. Gives the first problem
// found, or nothing. Shared by the fuzz targets and the suite's randomized cases.
namespace statement_check {

std::string CheckOfx(std::string_view bytes);
std::string CheckQif(std::string_view bytes);
std::string CheckCsv(std::string_view bytes);

}  // namespace statement_check
