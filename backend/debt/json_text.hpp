#pragma once

#include <string>
#include <string_view>

namespace debt {

// JSON text made fit for the strict parser without changing what it means to the record
// reader: bytes that are not valid UTF-8 become U+FFFD, and so do escaped lone surrogates
// (\ud800 without its pair) inside strings; a number out of a double's range, which the
// parser would refuse, becomes 0.0, which like the original fits no field.
std::string PrepareJsonText(std::string_view text);

}  // namespace debt
