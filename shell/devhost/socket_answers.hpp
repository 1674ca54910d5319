#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shell/bridge/host.hpp"

namespace shell::devhost {

// The open bridge sockets, by a number of their own, so that an answer that arrives after
// its page went away finds nothing instead of a freed connection. Main loop only.
class SocketRegistry {
 public:
  SocketRegistry() = default;
  ~SocketRegistry();
  SocketRegistry(const SocketRegistry&) = delete;
  SocketRegistry& operator=(const SocketRegistry&) = delete;

  uint64_t Add(SoupWebsocketConnection* connection);  // takes a reference
  void Remove(uint64_t id);
  void Send(uint64_t id, const std::string& text);  // dropped when the socket is gone or closing

 private:
  uint64_t next_ = 1;
  std::map<uint64_t, SoupWebsocketConnection*> open_;
};

// The answer sink of one socket. Holds no GLib object, so the last copy may die on any thread.
class SocketAnswerSink : public bridge::AnswerSink {
 public:
  SocketAnswerSink(SocketRegistry& registry, uint64_t id) : registry_(registry), id_(id) {}
  void Deliver(const std::string& answerJson) override { registry_.Send(id_, answerJson); }

 private:
  SocketRegistry& registry_;
  uint64_t id_;
};

}  // namespace shell::devhost
