#pragma once

#include <string_view>

namespace settings {

// The formats the user may choose, as money_formats.json holds them: by ISO 4217 currency
// code (those whose minor unit is two decimals, as the planner works in cents), the BCP 47
// locales whose number format may show it. The page imports the same file.
std::string_view MoneyFormatsJson();

}  // namespace settings
