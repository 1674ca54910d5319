#include "devhost/options.hpp"

#include <charconv>

namespace devhost {

namespace {

std::optional<uint16_t> ParsePort(const std::string& text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i] == "--port" && i + 1 < args.size()) {
      value = args[++i];
    } else if (args[i].starts_with("--port=")) {
      value = args[i].substr(7);
    } else {
      return std::nullopt;
    }
    std::optional<uint16_t> port = ParsePort(value);
    if (!port) return std::nullopt;
    options.port = *port;
  }
  return options;
}

}  // namespace devhost
