#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "WebView2.h"
#include "shell/bridge/bridge.hpp"
#include "shell/desktop/window_settings.hpp"
#include "shell/server/page_server.hpp"
#include "shell/webview2/com.hpp"

namespace shell::webview2 {

// Creates the web view environment for a profile folder with `options` and hands it to `done`:
// the loader's CreateCoreWebView2EnvironmentWithOptions, or a test double.
using EnvironmentFactory = std::function<HRESULT(
    const std::wstring& userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done)>;

class WebMessageSink;

// The web view in the main window, on the page origin.
//
// Every request of the web view goes through WebResourceRequested: those for the page
// origin are answered by the page server, on the window's thread; every other one is refused
// (403) and logged once. Navigations away from the page origin and new windows are refused.
// Web messages from the page origin are bridge calls; their answers go back with
// PostWebMessageAsString on the window's thread. The settings: no default context menu, no
// developer tools, no status bar, no browser accelerator keys, no swipe navigation, and the
// window's background colour until the page paints.
//
// The environment treats the page origin as secure (kBrowserArguments), so that the page's
// downloads are not blocked as insecure ones; the runtime's own download flyout shows them,
// and a download that is interrupted is logged with its reason. A renderer that ends or stops
// responding gets the page reloaded; the end of the browser process is handed on
// (Events::browserStopped), as nothing of the web view works after it.
class WebViewHost {
 public:
  struct Events {
    // The first navigation's document has started to load (its content is on its way), or
    // it completed (one that failed loads no content); once.
    std::function<void()> firstPageArriving;
    // The web view could not be made; the text says why.
    std::function<void(const std::string&)> failed;
    // The browser process ended; the text says how ("the browser process crashed").
    std::function<void(const std::string&)> browserStopped;
  };

  WebViewHost(HWND window, desktop::Rgba background, const server::PageServer& server,
              bridge::Bridge& bridge, Events events);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Asks for the environment; the rest follows in its completion handlers.
  void Start(const EnvironmentFactory& createEnvironment, const std::wstring& userDataFolder);
  // Makes the web view fill `client`.
  void Resize(const RECT& client);
  // The window has just been shown: the web view is hidden and shown again and given its
  // bounds again (one created and navigated in a hidden window may otherwise stay blank),
  // then given the focus.
  void Shown();
  // Gives the keyboard focus to the page (once the web view exists).
  void Focus();
  // Tells the web view that the window moved, so that its pop-ups open beside it.
  void Moved();
  // Lets go of the web view: its handlers removed, then the controller closed. Call while the
  // window still exists; later calls do nothing.
  void Close();

 private:
  HRESULT OnEnvironment(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT OnController(HRESULT result, ICoreWebView2Controller* controller);
  HRESULT Configure();
  void ApplySettings();
  HRESULT AddHandlers();
  void PageArriving();
  HRESULT OnResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT OnWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT OnProcessFailed(ICoreWebView2ProcessFailedEventArgs* args);
  void Reload(const std::string& why);
  HRESULT OnDownloadStarting(ICoreWebView2DownloadStartingEventArgs* args);
  void Fail(const std::string& what, HRESULT result);
  void LogRefusal(const std::string& uri);

  HWND window_;
  const desktop::Rgba background_;
  const server::PageServer& server_;
  bridge::Bridge& bridge_;
  Events events_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;
  ComPtr<ICoreWebView2_4> webView4_;  // empty where the runtime has no ICoreWebView2_4
  std::shared_ptr<WebMessageSink> sink_;
  EventRegistrationToken resourceToken_{};
  EventRegistrationToken messageToken_{};
  EventRegistrationToken navigationStartingToken_{};
  EventRegistrationToken navigationCompletedToken_{};
  EventRegistrationToken contentLoadingToken_{};
  EventRegistrationToken newWindowToken_{};
  EventRegistrationToken processFailedToken_{};
  EventRegistrationToken downloadToken_{};
  bool navigated_ = false;
  std::set<std::string> refused_;  // targets already logged
};

}  // namespace shell::webview2
