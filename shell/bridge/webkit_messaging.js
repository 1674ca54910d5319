// The window's messaging script: carries each call message to the WebKit script message
// handler "tallowinBridge".
(function () {
  "use strict";
  globalThis.__tallowin_send = function (messageText) {
    window.webkit.messageHandlers.tallowinBridge.postMessage(messageText);
  };
})();
