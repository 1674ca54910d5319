#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "base/status.hpp"

namespace settings {

// The user's settings bound to the page: the money format, {"currency":"EUR","locale":"de-DE"},
// a currency and a number format offered in money_formats.json. Kept in
// <config>/tallowin/settings.json beside the planner's choices.
class Settings {
 public:
  // The saved settings; {"currency":"USD","locale":"en-US"} when none were saved or the file
  // is damaged or names a format not offered (logged once, the file left in place).
  std::pair<std::string, base::Status> Read();
  // Keeps the settings, written atomically and private; a currency or number format that is
  // not offered is refused with a text saying so, and nothing is written.
  base::Status Save(std::string settings);

 private:
  std::mutex mutex_;
  bool damageLogged_ = false;
};

// The settings as Read answers them when there are none.
inline constexpr const char* kDefaultSettings = R"({"currency":"USD","locale":"en-US"})";

// tallowin/settings.json in the user's settings folder (base::UserConfigDirectory):
// $XDG_CONFIG_HOME/tallowin/settings.json, or ~/.config/tallowin/settings.json; on Windows
// %APPDATA%\tallowin\settings.json.
std::string SettingsPath();

// Why {currency, locale} cannot be chosen; empty when it is offered.
std::string MoneyFormatRefusal(const std::string& currency, const std::string& locale);

}  // namespace settings
