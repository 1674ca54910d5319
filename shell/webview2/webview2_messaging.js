// The Windows window's messaging script: carries each call message to the native side as a
// WebView2 web message, and hands each answer, posted back as a string, to the runtime
// script; a report of what became of a download ({"save":...}) goes to the page's
// __tallowin_saved instead.
(function () {
  "use strict";
  const webview = window.chrome.webview;
  globalThis.__tallowin_send = function (messageText) {
    webview.postMessage(messageText);
  };
  globalThis.__tallowin_saves_reported = true;
  webview.addEventListener("message", function (event) {
    if (typeof event.data !== "string") return;
    const receiver = event.data.startsWith('{"save":') ? globalThis.__tallowin_saved : globalThis.__tallowin_receive;
    if (typeof receiver === "function") receiver(event.data);
  });
})();
