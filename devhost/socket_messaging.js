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

  // `call` is a queued call: its frame and its id, or the message text the id is read from.
  function answerWithError(call, reason) {
    let id = call.id;
    if (id === undefined) {
      try {
        id = JSON.parse(call.text).id;
      } catch (error) {
        return;
      }
    }
    if (typeof global.__tallowin_receive === "function") {
      global.__tallowin_receive(JSON.stringify({ id: id, result: null, error: reason }));
    }
  }

  // A long call goes as a binary frame of UTF-8: the browser hands a Blob to the network in
  // one piece, while a text frame (or an array buffer) of megabytes crawls through it in
  // small steps. The frames keep their order either way. Text is made UTF-8 with encodeInto,
  // several times faster than letting the Blob (or encode) convert it.
  const longCall = 64 * 1024;
  const encoder = new TextEncoder();
  function utf8(text) {
    const bytes = new Uint8Array(text.length * 3);
    return bytes.subarray(0, encoder.encodeInto(text, bytes).written);
  }
  function frameOf(messageText) {
    return messageText.length > longCall ? new Blob([utf8(messageText)]) : messageText;
  }

  // A call with a long text argument leaves that argument out of its JSON: the host splices
  // it back in (see socket_calls.hpp), so megabytes of notes are never escaped here.
  // The frame is "R" <prefix bytes> ":" <argument bytes> ":" prefix argument suffix.
  function callFrame(id, method, params) {
    let longest = -1;
    for (let i = 0; i < params.length; i += 1) {
      if (typeof params[i] === "string" && params[i].length > longCall &&
          (longest < 0 || params[i].length > params[longest].length)) longest = i;
    }
    if (longest < 0) return frameOf(JSON.stringify({ id: id, method: method, params: params }));
    const head = JSON.stringify({ id: id, method: method, params: params.slice(0, longest) });
    const tail = JSON.stringify(params.slice(longest + 1));
    const prefix = utf8(head.slice(0, -2) + (longest > 0 ? "," : ""));
    const argument = utf8(params[longest]);
    const suffix = (tail.length > 2 ? "," + tail.slice(1, -1) : "") + "]}";
    return new Blob(["R" + prefix.length + ":" + argument.length + ":", prefix, argument, suffix]);
  }

  socket.addEventListener("open", function () {
    const queued = waiting;
    waiting = null;
    for (const call of queued) socket.send(call.frame);
  });
  function deliver(answerText) {
    if (typeof global.__tallowin_receive === "function") global.__tallowin_receive(answerText);
  }

  // A long answer is announced as "@" and the path it is fetched from, once. Its body is
  // taken as a Blob and read from there: the browser then moves it to the page in large
  // pieces, several times faster than reading the response's text or bytes directly.
  socket.addEventListener("message", function (event) {
    if (typeof event.data !== "string") return;
    if (event.data.charAt(0) !== "@") return deliver(event.data);
    fetch(event.data.slice(1), { cache: "no-store" })
      .then(function (response) {
        if (!response.ok) throw new Error("status " + response.status);
        return response.blob();
      })
      .then(function (body) {
        return body.text();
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
    for (const call of queued) answerWithError(call, reason);
  });

  function send(call) {
    if (waiting !== null) {
      waiting.push(call);
    } else if (socket.readyState === WebSocket.OPEN) {
      socket.send(call.frame);
    } else {
      throw new Error("the browser host's bridge connection is closed");
    }
  }
  global.__tallowin_send = function (messageText) {
    send({ text: messageText, frame: frameOf(messageText) });
  };
  global.__tallowin_send_call = function (id, method, params) {
    send({ id: id, frame: callFrame(id, method, params) });
  };
})
