#pragma once

#include <string_view>

// The shell's log: one line per message, tagged by level, on the Tagged channel of the log
// sinks (standard error unless a sink is set). Its threshold is error, so only error and
// fatal lines are written. Safe from any thread; lines never interleave.
namespace base::tagged_log {

enum class Level { Fatal, Error, Warning, Info, Debug };

inline constexpr Level kThreshold = Level::Error;

// The line's tag: "FAT | ", "ERR | ", "WRN | ", "INF | ", "DBG | ".
std::string_view Tag(Level level);

// Writes "<tag><message>\n" when `level` is at or above the threshold.
void Write(Level level, std::string_view message);

inline void Error(std::string_view message) { Write(Level::Error, message); }

// Writes a fatal line and ends the process with exit status 1.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace base::tagged_log
