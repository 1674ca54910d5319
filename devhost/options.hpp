#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devhost {

struct Options {
  uint16_t port = 0;  // 0: a free port of the system's choice
};

// "--port N" or "--port=N" with N in 0..65535; no arguments give the defaults. Anything
// else gives nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "usage: tallowin-devhost [--port N]   (N = 0 picks a free port)\n";

}  // namespace devhost
