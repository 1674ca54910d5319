#include "shell/devhost/messaging_script.hpp"

#include <nlohmann/json.hpp>

namespace shell::devhost {

namespace {

// Calls made before the socket is open wait in order. When the socket closes (the host
// stopped, or refused the page), the calls still waiting to go out are answered with an
// error, and later calls fail at once; calls already sent stay pending, as the bridge
// promises for answers that never come.
constexpr std::string_view kScript = R"JS((function () {
  "use strict";
  const global = globalThis;
  const socket = new WebSocket(
    (location.protocol === "https:" ? "wss://" : "ws://") + location.host + SOCKET_PATH +
      "?token=" + encodeURIComponent(TOKEN));
  let waiting = [];

  function answerWithError(messageText, reason) {
    let id;
    try {
      id = JSON.parse(messageText).id;
    } catch (error) {
      return;
    }
    if (typeof global.__tallowin_receive === "function") {
      global.__tallowin_receive(JSON.stringify({ id: id, result: null, error: reason }));
    }
  }

  socket.addEventListener("open", function () {
    const queued = waiting;
    waiting = null;
    for (const messageText of queued) socket.send(messageText);
  });
  socket.addEventListener("message", function (event) {
    if (typeof event.data !== "string") return;
    if (typeof global.__tallowin_receive === "function") global.__tallowin_receive(event.data);
  });
  socket.addEventListener("close", function (event) {
    const reason = "the browser host's bridge connection closed (code " + event.code + ")";
    console.error(reason);
    const queued = waiting || [];
    waiting = null;
    for (const messageText of queued) answerWithError(messageText, reason);
  });

  global.__tallowin_send = function (messageText) {
    if (waiting !== null) {
      waiting.push(messageText);
    } else if (socket.readyState === WebSocket.OPEN) {
      socket.send(messageText);
    } else {
      throw new Error("the browser host's bridge connection is closed");
    }
  };
})();
)JS";

void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

}  // namespace

std::string SocketMessagingScript(std::string_view socketPath, std::string_view token) {
  std::string script(kScript);
  Replace(script, "SOCKET_PATH", nlohmann::json(std::string(socketPath)).dump());
  Replace(script, "TOKEN", nlohmann::json(std::string(token)).dump());
  return script;
}

}  // namespace shell::devhost
