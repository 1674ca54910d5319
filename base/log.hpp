#pragma once

#include <string>
#include <string_view>

namespace base {

// The native side's levelled logger. Lines read `time=… level=… msg=…` and go to the
// Levelled channel of the log sinks (standard error unless a sink is set).
enum class LogLevel { Panic, Fatal, Error, Warning, Info, Debug, Trace };

std::string_view LogLevelName(LogLevel level);

// Lines above the threshold are dropped. The default is Info.
void SetLogThreshold(LogLevel level);
LogLevel LogThreshold();

void Log(LogLevel level, std::string_view message);
inline void LogError(std::string_view message) { Log(LogLevel::Error, message); }
inline void LogWarning(std::string_view message) { Log(LogLevel::Warning, message); }
inline void LogInfo(std::string_view message) { Log(LogLevel::Info, message); }
inline void LogDebug(std::string_view message) { Log(LogLevel::Debug, message); }

// `key=value` rendering of one value: bare when made only of ASCII letters, digits and
// - . / @ ^ + _, otherwise double-quoted with backslash escapes.
std::string FormatLogValue(std::string_view value);

// The local time of `seconds` since the epoch in RFC 3339 form, whole seconds and offset.
std::string FormatLogTime(long long seconds);

}  // namespace base
