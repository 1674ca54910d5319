/*
 * Keeps the open sockets by number and sends answers to them. Send puts a short answer on the
 * socket itself; a long one waits in a second map until TakeLongAnswer hands it out or Remove
 * drops it with its socket.
 */
#include "devhost/socket_answers.hpp"

#include <utility>

#include "devhost/access.hpp"

namespace devhost {

SocketRegistry::~SocketRegistry() {
  // Dropping a connection may emit "closed", whose handler calls Remove: empty the map first.
  std::map<uint64_t, SoupWebsocketConnection*> open = std::move(open_);
  // A moved-from map is only promised to be valid, so clearing it makes sure that Remove finds
  // nothing.
  open_.clear();
  for (auto& [id, connection] : open) g_object_unref(connection);
}

uint64_t SocketRegistry::Add(SoupWebsocketConnection* connection) {
  uint64_t id = next_++;
  open_.emplace(id, SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)));
  return id;
}

void SocketRegistry::Remove(uint64_t id) {
  // Done before the lookup, so these answers go even when the number is no longer open.
  std::erase_if(longAnswers_, [id](const auto& entry) { return entry.second.socket == id; });
  auto found = open_.find(id);
  if (found == open_.end()) return;
  g_object_unref(found->second);
  open_.erase(found);
}

void SocketRegistry::Send(uint64_t id, const std::string& text) {
  auto found = open_.find(id);
  if (found == open_.end()) return;
  if (soup_websocket_connection_get_state(found->second) != SOUP_WEBSOCKET_STATE_OPEN) return;
  std::string notice;
  // An answer of exactly 1048576 bytes still travels on the socket; one byte more is stored.
  if (text.size() > kLongAnswer) {
    std::string name = NewRunToken();
    notice = "@" + std::string(kAnswersPath) + name;
    longAnswers_.emplace(std::move(name), LongAnswer{id, text});
  }
  const std::string& sent = notice.empty() ? text : notice;
  // The answer is JSON and so valid UTF-8; the page receives it character for character.
  GBytes* bytes = g_bytes_new(sent.data(), sent.size());
  soup_websocket_connection_send_message(found->second, SOUP_WEBSOCKET_DATA_TEXT, bytes);
  g_bytes_unref(bytes);
}

std::optional<std::string> SocketRegistry::TakeLongAnswer(std::string_view name) {
  auto found = longAnswers_.find(name);
  if (found == longAnswers_.end()) return std::nullopt;
  // Moved out before the entry is erased, so a second request for the name gets nothing.
  std::string text = std::move(found->second.text);
  longAnswers_.erase(found);
  return text;
}

}  // namespace devhost
