#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace base {

// Where every diagnostic line of the program goes. Each channel keeps the format of its
// writer: the levelled logger's `time=… level=… msg=…` lines, the tagged "ERR | …" lines
// and the database layer's "sqlite: …" lines. A channel writes to standard error unless a
// sink is set for it; standard output is left to what a program means to print.
enum class LogChannel { Levelled, Tagged, Database };

// Receives one finished line, without its trailing line feed.
using LogSink = std::function<void(const std::string& line)>;

// Sets the sink of `channel` and returns the one set before. An empty sink restores
// standard error.
LogSink SetLogSink(LogChannel channel, LogSink sink);

// Hands `line` to the sink of `channel`, or writes it with a line feed to standard error.
// Lines of every channel go out one at a time, under one lock.
void WriteLogLine(LogChannel channel, const std::string& line);

}  // namespace base
