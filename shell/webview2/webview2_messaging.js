// The Windows window's messaging script: carries each call message to the native side as a
// WebView2 web message, and hands each answer, posted back as a string, to the runtime
// script.
(function () {
  "use strict";
  const webview = window.chrome.webview;
  globalThis.__tallowin_send = function (messageText) {
    webview.postMessage(messageText);
  };
  webview.addEventListener("message", function (event) {
    if (typeof event.data === "string" && typeof globalThis.__tallowin_receive === "function") {
      globalThis.__tallowin_receive(event.data);
    }
  });
})();
