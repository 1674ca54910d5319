#include "devhost/options.hpp"

#include <charconv>

namespace devhost {

namespace {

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
  if (args[i] == name && i + 1 < args.size()) return args[++i];
  if (args[i].starts_with(name + "=")) return args[i].substr(name.size() + 1);
  return std::nullopt;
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
      if (!value || *value == 0) return std::nullopt;
      options.bridgeWorkers = *value;
    } else if (const auto waiting = ValueOf(args, i, "--bridge-waiting")) {
      const std::optional<unsigned> value = ParseNumber(*waiting, kMostBridgeWaiting);
      if (!value) return std::nullopt;
      options.bridgeWaiting = *value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace devhost
