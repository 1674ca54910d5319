#pragma once

#include <functional>
#include <string>
#include <string_view>

// The shell's own log: one line per message on standard error, tagged by level. Its
// threshold is error, so only error and fatal lines are written. Safe from any thread;
// lines never interleave.
namespace shell::log {

enum class Level { Fatal, Error, Warning, Info, Debug };

inline constexpr Level kThreshold = Level::Error;

// The line's tag: "FAT | ", "ERR | ", "WRN | ", "INF | ", "DBG | ".
std::string_view Tag(Level level);

// Writes "<tag><message>\n" when `level` is at or above the threshold.
void Write(Level level, std::string_view message);

inline void Error(std::string_view message) { Write(Level::Error, message); }

// Writes a fatal line and ends the process with exit status 1.
[[noreturn]] void Fatal(std::string_view message);

// Where whole lines go (standard error unless replaced). For tests: install a writer that
// collects lines and put the previous one back afterwards.
using LineWriter = std::function<void(std::string_view line)>;
LineWriter ReplaceLineWriter(LineWriter writer);

}  // namespace shell::log
