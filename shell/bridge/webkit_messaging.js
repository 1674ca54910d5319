// The window's messaging script: carries each call message to the WebKit script message
// handler "tallowinBridge", and says that the window reports what became of each download.
(function () {
  "use strict";
  globalThis.__tallowin_send = function (messageText) {
    window.webkit.messageHandlers.tallowinBridge.postMessage(messageText);
  };
  globalThis.__tallowin_saves_reported = true;
})();
