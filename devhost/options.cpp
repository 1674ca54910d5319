/*
 * Turns the command line into an Options value, or into nothing at the first argument it cannot
 * take. ParseOptions offers each argument to ValueOf under one known name after another, then has
 * ParseNumber or ParseDay check the text found. When an option is repeated, the last value stands.
 */
#include "devhost/options.hpp"

#include <charconv>
#include <chrono>

namespace devhost {

namespace {

// The whole text must be digits: from_chars skips no spaces and takes no sign for an unsigned,
// "80x" stops short of the end, and a number too big for unsigned is an error rather than
// wrapping.
std::optional<unsigned> ParseNumber(const std::string& text, unsigned largest) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > largest) return std::nullopt;
  return value;
}

// The value of `name` at args[i] ("--name N" or "--name=N"), moving i past it; nothing when
// args[i] is another option.
std::optional<std::string> ValueOf(const std::vector<std::string>& args, size_t& i, const std::string& name) {
  // A name that is the last argument has no value and falls through to nullopt, so ParseOptions
  // refuses it.
  if (args[i] == name && i + 1 < args.size()) return args[++i];
  if (args[i].starts_with(name + "=")) return args[i].substr(name.size() + 1);
  return std::nullopt;
}

// "YYYY-MM-DD", a day of the calendar from 1900 to 9899.
std::optional<base::Date> ParseDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<unsigned> year = ParseNumber(text.substr(0, 4), 9899);
  const std::optional<unsigned> month = ParseNumber(text.substr(5, 2), 12);
  const std::optional<unsigned> day = ParseNumber(text.substr(8, 2), 31);
  if (!year || !month || !day || *year < 1900) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month),
                                         std::chrono::day(*day)};
  // ParseNumber lets month 0 and day 0 through; they fail here, as does 2023-02-29.
  if (!date.ok()) return std::nullopt;
  return base::Date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (const auto port = ValueOf(args, i, "--port")) {
      const std::optional<unsigned> value = ParseNumber(*port, 65535);
      if (!value) return std::nullopt;
      options.port = static_cast<uint16_t>(*value);
    } else if (const auto workers = ValueOf(args, i, "--bridge-workers")) {
      const std::optional<unsigned> value = ParseNumber(*workers, kMostBridgeWorkers);
      // Zero workers are refused, while zero waiting calls are accepted below.
      if (!value || *value == 0) return std::nullopt;
      options.bridgeWorkers = *value;
    } else if (const auto waiting = ValueOf(args, i, "--bridge-waiting")) {
      const std::optional<unsigned> value = ParseNumber(*waiting, kMostBridgeWaiting);
      if (!value) return std::nullopt;
      options.bridgeWaiting = *value;
    } else if (const auto today = ValueOf(args, i, "--today")) {
      options.today = ParseDay(*today);
      if (!options.today) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace devhost
