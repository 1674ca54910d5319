#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"

namespace devhost {

inline constexpr unsigned kMostBridgeWorkers = 256;
inline constexpr unsigned kMostBridgeWaiting = 100000;

struct Options {
  uint16_t port = 0;  // 0: a free port of the system's choice
  // The bridge's capacity (nothing: the program's own); tests make it small to see calls
  // refused "busy".
  std::optional<size_t> bridgeWorkers;
  std::optional<size_t> bridgeWaiting;
  // The day the objects take for today (nothing: the machine's), so that tests of what a
  // month shows need not run on that month.
  std::optional<base::Date> today;
};

// "--port N" with N in 0..65535, "--bridge-workers N" with N in 1..256, "--bridge-waiting N"
// with N in 0..100000, "--today YYYY-MM-DD" (a real day from 1900 to 9899), each also as
// "--name=N"; no arguments give the defaults. Anything else gives nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "usage: tallowin-devhost [--port N] [--bridge-workers N] [--bridge-waiting N] [--today YYYY-MM-DD]   (port 0 "
    "picks a free port)\n";

}  // namespace devhost
