#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "shell/bridge/bridge.hpp"
#include "shell/desktop/window_settings.hpp"
#include "shell/gtk/page_downloads.hpp"

namespace shell::gtk {

class WebViewAnswerSink;

// The one main window and its web view, on the page origin.
//
// Created hidden; shown in the normal state, centred on its monitor's work area and
// activated when the first navigation commits (or fails); never moved by a
// later reload. The page can leave neither its origin nor its one window: navigations of any
// frame to another origin and every new window are refused, and bridge messages are taken
// only while the page origin is shown (see AcceptsMessages). Requests for other origins are
// refused by the page's Content-Security-Policy; each refused target is logged once. The page's
// downloads are saved where the user says in a save dialog (PageDownloads), and the page is
// told what became of each (SaveReportDeliveryScript). Closing the window quits the main loop.
class MainWindow {
 public:
  // `saveDialog` answers where downloads go; nullptr for the desktop's own save dialog.
  MainWindow(const desktop::WindowSettings& settings, WebKitWebContext* context, bridge::Bridge& bridge,
             SaveDialog* saveDialog = nullptr);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Points the web view at the page root.
  void Load();
  // Closes the window as its close button does; no-op once closed.
  void Close();
  // Runs once, when the page's first load has finished (the window is shown by then).
  void OnFirstLoad(std::function<void(WebKitWebView*)> callback);

  WebKitWebView* WebView() const { return view_; }
  // Why the web view could not start, when its web process ended before the page first
  // loaded (the window is then destroyed); empty otherwise.
  const std::string& StartFailure() const { return startFailure_; }

 private:
  static void OnDestroy(GtkWidget* widget, MainWindow* self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, MainWindow* self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, MainWindow* self);
  static void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     MainWindow* self);
  static void OnScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                              MainWindow* self);
  static void OnRefusal(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                        MainWindow* self);

  void ShowFirstTime();
  bool AcceptsMessages() const;
  void TellPage(const desktop::SaveReport& report);

  const desktop::WindowSettings settings_;
  bridge::Bridge& bridge_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<WebViewAnswerSink> sink_;
  bool shown_ = false;
  bool loaded_ = false;  // the first load has finished
  std::string startFailure_;
  std::set<std::string> refused_;  // targets already logged
  std::function<void(WebKitWebView*)> firstLoad_;
  std::unique_ptr<NativeSaveDialog> nativeSaveDialog_;
  std::unique_ptr<PageDownloads> downloads_;
};

}  // namespace shell::gtk
