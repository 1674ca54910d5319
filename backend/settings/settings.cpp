/*
 * Loads and saves the chosen money format as a small JSON file, checking it against the offered
 * formats both ways. Text from the file or the caller is parsed, cut down to its currency and
 * locale, and looked up in the offered list; only that cut-down object is written or handed back,
 * so other members are dropped. A bad file gives the defaults, while a bad request is refused with
 * a text. One mutex covers the file and the flag that limits the damage log.
 */
#include "backend/settings/settings.hpp"

#include <nlohmann/json.hpp>

#include "backend/settings/money_formats.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/json_string.hpp"
#include "base/json_tree.hpp"
#include "base/log.hpp"

namespace settings {
namespace {

using nlohmann::ordered_json;

// C++ runs the initialisation of a local static once even when threads race for it, which matters
// because Save gets here before it takes the mutex.
const ordered_json& Offered() {
  static const ordered_json offered = ordered_json::parse(MoneyFormatsJson());
  return offered;
}

std::string Joined(const ordered_json& texts) {
  std::string joined;
  for (const auto& text : texts) joined += (joined.empty() ? "" : ", ") + text.get<std::string>();
  return joined;
}

std::string Quoted(const std::string& text) { return base::QuotedForRefusal(text); }

// The settings object's money format, or an empty object when it has none of the right kind.
ordered_json MoneyFormatOf(const ordered_json& settings) {
  if (!settings.is_object()) return ordered_json::object();
  const auto currency = settings.find("currency");
  const auto locale = settings.find("locale");
  if (currency == settings.end() || locale == settings.end() || !currency->is_string() || !locale->is_string()) {
    return ordered_json::object();
  }
  return ordered_json{{"currency", *currency}, {"locale", *locale}};
}

// Both callers rule out the empty object first: operator[] on a const object needs the key to
// exist.
std::string RefusalOf(const ordered_json& money) {
  return MoneyFormatRefusal(money["currency"].get<std::string>(), money["locale"].get<std::string>());
}

}  // namespace

std::string SettingsPath() {
  return base::JoinPath(base::JoinPath(base::UserConfigDirectory(), "tallowin"), "settings.json");
}

std::string MoneyFormatRefusal(const std::string& currency, const std::string& locale) {
  const ordered_json& offered = Offered();
  const auto locales = offered.find(currency);
  if (locales == offered.end()) {
    std::string codes;
    for (const auto& [code, _] : offered.items()) codes += (codes.empty() ? "" : ", ") + code;
    return "The currency " + Quoted(currency) + " is not offered; choose one of " + codes + ".";
  }
  for (const auto& offeredLocale : *locales) {
    if (offeredLocale == locale) return "";
  }
  return "The number format " + Quoted(locale) + " is not offered for " + currency + "; choose one of " +
         Joined(*locales) + ".";
}

std::pair<std::string, base::Status> Settings::Read() {
  std::lock_guard lock(mutex_);
  const std::string path = SettingsPath();
  std::string contents;
  // A read that fails gives the defaults without a log line; only contents that were read can
  // count as damaged.
  if (!base::ReadWholeFile(path, contents)) return {kDefaultSettings, base::Status::Ok()};
  const ordered_json money = MoneyFormatOf(base::json::ReadTree<ordered_json>(contents, base::json::kRequestBytes));
  if (money.empty() || !RefusalOf(money).empty()) {
    // The flag keeps repeated reads from repeating the line; a successful Save clears it, so later
    // damage is logged again.
    if (!damageLogged_) base::LogError("settings " + path + " are damaged; the defaults are used");
    damageLogged_ = true;
    return {kDefaultSettings, base::Status::Ok()};
  }
  return {base::json::Dump(money), base::Status::Ok()};
}

base::Status Settings::Save(std::string settings) {
  base::json::Fault fault = base::json::Fault::None;
  const ordered_json money = MoneyFormatOf(base::json::ReadTree<ordered_json>(settings, base::json::kRequestBytes, fault));
  // Only these two faults get their own text; input broken in another way is left to the shape
  // check below.
  if (fault == base::json::Fault::TooLarge || fault == base::json::Fault::TooDeep) {
    return base::Status::Failure("The settings " + base::json::FaultText(fault, base::json::kRequestBytes, true) + ".");
  }
  if (money.empty()) {
    return base::Status::Failure("The settings are not a JSON object with a currency and a number format.");
  }
  if (const std::string refusal = RefusalOf(money); !refusal.empty()) {
    return base::Status::Failure(refusal);
  }
  // The parsing and checks above touch no member, so the lock starts here.
  std::lock_guard lock(mutex_);
  const std::string path = SettingsPath();
  base::Status saved = base::CreatePrivateFolders(base::FolderOf(path));
  if (saved) saved = base::WriteFileAtomically(path, base::json::Dump(money));
  if (!saved) base::LogError(saved.message());
  else damageLogged_ = false;
  return saved;
}

}  // namespace settings
