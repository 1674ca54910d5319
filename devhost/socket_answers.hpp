#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/host.hpp"

namespace devhost {

// Where the page fetches a long answer: this path and the answer's secret name.
inline constexpr std::string_view kAnswersPath = "/__bridge/answers/";
// Answers longer than this are fetched rather than sent on the socket: a browser moves a
// text frame of megabytes to the page in small steps, an HTTP body in large ones. Below it
// the extra request costs more than it saves (measured with the planner's answers).
inline constexpr size_t kLongAnswer = 1024 * 1024;

// The open bridge sockets, by a number of their own, so that an answer that arrives after
// its page went away finds nothing instead of a freed connection. Main loop only.
class SocketRegistry {
 public:
  SocketRegistry() = default;
  ~SocketRegistry();
  SocketRegistry(const SocketRegistry&) = delete;
  SocketRegistry& operator=(const SocketRegistry&) = delete;

  uint64_t Add(SoupWebsocketConnection* connection);  // takes a reference
  void Remove(uint64_t id);  // and the long answers its page has not fetched
  // Dropped when the socket is gone or closing. A long answer is kept under a fresh secret
  // name, and the socket carries "@" + the path to fetch it from.
  void Send(uint64_t id, const std::string& text);
  // The long answer kept under `name`, given out once.
  std::optional<std::string> TakeLongAnswer(std::string_view name);

 private:
  struct LongAnswer {
    uint64_t socket;
    std::string text;
  };

  uint64_t next_ = 1;
  std::map<uint64_t, SoupWebsocketConnection*> open_;
  std::map<std::string, LongAnswer, std::less<>> longAnswers_;
};

// The answer sink of one socket. Holds no GLib object, so the last copy may die on any thread.
class SocketAnswerSink : public shell::bridge::AnswerSink {
 public:
  SocketAnswerSink(SocketRegistry& registry, uint64_t id) : registry_(registry), id_(id) {}
  void Deliver(const std::string& answerJson) override { registry_.Send(id_, answerJson); }

 private:
  SocketRegistry& registry_;
  uint64_t id_;
};

}  // namespace devhost
