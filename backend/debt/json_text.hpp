#pragma once

#include <string>
#include <string_view>

namespace debt {

// JSON text made fit for the strict parser without changing what it means to a lenient
// reader: bytes that are not valid UTF-8 become U+FFFD, and so do escaped lone surrogates
// (\ud800 without its pair) inside strings.
std::string PrepareJsonText(std::string_view text);

}  // namespace debt
