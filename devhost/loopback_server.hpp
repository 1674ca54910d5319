#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devhost/access.hpp"
#include "devhost/socket_answers.hpp"
#include "shell/bridge/host.hpp"
#include "shell/server/http.hpp"

namespace devhost {

// The HTTP side of the browser host: every request goes to the page server, except the
// bridge socket, whose messages go to the bridge with a sink that answers on the same
// socket, and the long answers the page fetches (see SocketRegistry). The script that carries
// the run's token is the page server's to serve; this class only decides who may have it.
// Main loop only.
class LoopbackServer {
 public:
  using PageHandler = std::function<shell::server::Response(const shell::server::Request&)>;
  using MessageHandler =
      std::function<void(std::string message, std::shared_ptr<shell::bridge::AnswerSink> sink)>;

  struct Paths {
    std::string tokenScript;  // the page server's path of the messaging script (the token's)
    std::string socket;       // the bridge's WebSocket endpoint
  };

  LoopbackServer(Paths paths, std::string token, PageHandler page, MessageHandler bridge);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free port of the system's choice). On failure returns
  // false and sets `error`.
  bool Listen(uint16_t port, std::string& error);
  std::string Url() const;  // "http://127.0.0.1:<port>/", once listening

 private:
  static void OnPageRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                            gpointer self);
  static void OnHandshake(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                          gpointer self);
  static void OnSocket(SoupServer*, SoupServerMessage*, const char* path,
                       SoupWebsocketConnection* connection, gpointer self);
  bool NamesTokenScript(const std::string& path) const;
  void ServePage(SoupServerMessage* message);
  void ServeLongAnswer(SoupServerMessage* message, std::string_view name);
  void CheckHandshake(SoupServerMessage* message);
  void Adopt(SoupWebsocketConnection* connection);

  Paths paths_;
  std::string token_;
  PageHandler page_;
  MessageHandler bridge_;
  SoupServer* server_;
  std::optional<AccessPolicy> policy_;  // set once the port is known
  SocketRegistry sockets_;
};

}  // namespace devhost
