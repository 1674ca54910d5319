// The browser host's messaging script: carries call messages over a WebSocket to
// `socketPath` on the page's own host, offering the run's `token`, and hands every answer
// that comes back to the bridge runtime's receive function as it stands (a long one fetched
// from where the socket says it waits). The host calls this
// function expression with the two values (see messaging_script.cpp).
//
// Calls made before the socket is open wait in order. When the socket closes (the host
// stopped, or refused the page), the calls still waiting to go out are answered with an
// error, and later calls fail at once; calls already sent stay pending, as the bridge
// promises for answers that never come.
(function (socketPath, token) {
  "use strict";
  const global = globalThis;
  const socket = new WebSocket(
    (location.protocol === "https:" ? "wss://" : "ws://") + location.host + socketPath +
      "?token=" + encodeURIComponent(token));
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

  // A long call goes as a binary frame of its UTF-8 text: the browser hands a Blob to the
  // network in one piece, while a text frame of megabytes crawls through it in small steps.
  // The frames keep their order either way.
  const longCall = 64 * 1024;
  function transmit(messageText) {
    socket.send(messageText.length > longCall ? new Blob([messageText]) : messageText);
  }

  socket.addEventListener("open", function () {
    const queued = waiting;
    waiting = null;
    for (const messageText of queued) transmit(messageText);
  });
  function deliver(answerText) {
    if (typeof global.__tallowin_receive === "function") global.__tallowin_receive(answerText);
  }

  // A long answer is announced as "@" and the path it is fetched from, once.
  socket.addEventListener("message", function (event) {
    if (typeof event.data !== "string") return;
    if (event.data.charAt(0) !== "@") return deliver(event.data);
    fetch(event.data.slice(1), { cache: "no-store" })
      .then(function (response) {
        if (!response.ok) throw new Error("status " + response.status);
        return response.text();
      })
      .then(deliver, function (error) {
        console.error("the browser host's long answer could not be fetched: " + error);
      });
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
      transmit(messageText);
    } else {
      throw new Error("the browser host's bridge connection is closed");
    }
  };
})
