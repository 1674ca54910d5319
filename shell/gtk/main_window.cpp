#include "shell/gtk/main_window.hpp"

#include <string>
#include <utility>

#include "base/tagged_log.hpp"
#include "shell/bridge/page_scripts.hpp"
#include "shell/desktop/geometry.hpp"
#include "shell/gtk/icon.hpp"
#include "shell/gtk/page_origin.hpp"

namespace shell::gtk {

// Hands answers to the page of one web view, as data: the answer travels as a JSON string
// literal to the page's receive function. Answers that arrive after the view is gone, or
// while it shows anything but the page origin, are dropped.
class WebViewAnswerSink : public bridge::AnswerSink {
 public:
  // A weak reference, because the sink is shared with the bridge and may outlive the view.
  explicit WebViewAnswerSink(WebKitWebView* view) { g_weak_ref_init(&view_, view); }
  ~WebViewAnswerSink() override { g_weak_ref_clear(&view_); }

  void Deliver(const std::string& answerJson) override {
    // Yields a strong reference, or null once the view is gone; it keeps the view alive during the
    // call and is released below.
    auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
    if (!view) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && IsPageOrigin(uri)) {
      const std::string script = bridge::AnswerDeliveryScript(answerJson);
      webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    g_object_unref(view);
  }

 private:
  GWeakRef view_;
};

namespace {

constexpr size_t kLoggedUriLength = 200;

// Counts bytes: a URI of 250 is logged as its first 200 and three dots, and a null one as an empty
// text.
std::string ShortenedUri(const char* uri) {
  std::string text = uri ? uri : "";
  if (text.size() > kLoggedUriLength) text = text.substr(0, kLoggedUriLength) + "...";
  return text;
}

GdkRGBA ToGdk(const desktop::Rgba& colour) {
  // Alpha becomes fully opaque or fully clear, with nothing between.
  return {colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.Opaque() ? 1.0 : 0.0};
}

void PaintBackground(GtkWindow* window, const desktop::Rgba& colour) {
  const GdkRGBA rgba = ToGdk(colour);
  gchar* cssColour = gdk_rgba_to_string(&rgba);
  gchar* css = g_strdup_printf("window { background-color: %s; }", cssColour);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  g_free(css);
  g_free(cssColour);
}

GdkMonitor* OpeningMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  // Some displays, Wayland ones among them, may name no primary monitor; the first is taken then,
  // which is null when there is none.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

// Sizes the window for its monitor's scale and centres it on the monitor's work area. GTK
// measures in logical pixels: the device size is divided back by the monitor's scale.
void SizeAndCentre(GtkWindow* window, desktop::Size size) {
  GdkMonitor* monitor = OpeningMonitor();
  if (!monitor) {
    gtk_window_set_default_size(window, size.width, size.height);
    return;
  }
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const desktop::Size device = desktop::ScaleForDpi(size, desktop::kBaseDpi * scale);
  // Whole-number division: a device width of 1601 at scale 2 gives 800.
  const desktop::Size logical{device.width / scale, device.height / scale};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const desktop::Point origin = desktop::CentreOn({area.x, area.y, area.width, area.height}, logical);
  gtk_window_set_default_size(window, logical.width, logical.height);
  gtk_window_move(window, origin.x, origin.y);
}

void ApplyViewSettings(WebKitWebView* view, const desktop::Rgba& background) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  g_object_set(settings, "enable-developer-extras", FALSE,
               "enable-back-forward-navigation-gestures", FALSE,
               "javascript-can-open-windows-automatically", FALSE, nullptr);
  // One plain page: software rendering is quick to start and spares the GL driver's memory.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  const GdkRGBA rgba = ToGdk(background);
  webkit_web_view_set_background_color(view, &rgba);
}

// The page's Content-Security-Policy (from the page server) has the web view refuse every
// request that leaves the page origin; this script tells the window about each refusal.
constexpr const char* kRefusalHandler = "tallowinRefusal";
// The script spells out the name in kRefusalHandler, so the two must be changed together.
constexpr const char* kRefusalReporter =
    "document.addEventListener('securitypolicyviolation', (event) => "
    "window.webkit.messageHandlers.tallowinRefusal.postMessage(String(event.blockedURI)));";

void ReportRefusals(WebKitUserContentManager* content) {
  // Injected at document start, so that the listener is in place before the page makes its first
  // requests.
  WebKitUserScript* script = webkit_user_script_new(
      kRefusalReporter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(content, kRefusalHandler);
}

gboolean RefuseContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                           gpointer) {
  return TRUE;
}

}  // namespace

MainWindow::MainWindow(const desktop::WindowSettings& settings, WebKitWebContext* context,
                       bridge::Bridge& bridge, SaveDialog* saveDialog)
    : settings_(settings), bridge_(bridge) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, settings_.title.c_str());
  GList* icons = WindowIcons();
  gtk_window_set_icon_list(window_, icons);
  g_list_free_full(icons, g_object_unref);
  PaintBackground(window_, settings_.background);
  SizeAndCentre(window_, {settings_.width, settings_.height});

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  ApplyViewSettings(view_, settings_.background);
  sink_ = std::make_shared<WebViewAnswerSink>(view_);

  const std::string handler(bridge::kWebKitMessageHandler);
  g_signal_connect(content, ("script-message-received::" + handler).c_str(),
                   G_CALLBACK(OnScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler(content, handler.c_str());
  g_signal_connect(content, (std::string("script-message-received::") + kRefusalHandler).c_str(),
                   G_CALLBACK(OnRefusal), this);
  ReportRefusals(content);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(RefuseContextMenu), nullptr);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
  if (!saveDialog) {
    nativeSaveDialog_ = std::make_unique<NativeSaveDialog>(window_);
    saveDialog = nativeSaveDialog_.get();
  }
  downloads_ = std::make_unique<PageDownloads>(
      view_, *saveDialog, [this](const desktop::SaveReport& report) { TellPage(report); });

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  // Made ready for the screen now, though shown only once the page has loaded: the web view
  // then sets up its drawing while the page loads rather than after, and the first paint
  // comes sooner once the window is shown.
  gtk_widget_realize(GTK_WIDGET(window_));
}

MainWindow::~MainWindow() {
  downloads_.reset();
  nativeSaveDialog_.reset();
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::Load() { webkit_web_view_load_uri(view_, std::string(kPageRootUri).c_str()); }

// The request is carried out later by the main loop and ends in OnDestroy; once that has run, a
// call does nothing.
void MainWindow::Close() {
  if (window_) gtk_window_close(window_);
}

void MainWindow::OnFirstLoad(std::function<void(WebKitWebView*)> callback) {
  firstLoad_ = std::move(callback);
}

void MainWindow::ShowFirstTime() {
  shown_ = true;
  gtk_window_present(window_);
}

// WebKitGTK does not say which frame sent a script message. No frame can hold a document of
// another origin (OnDecidePolicy), so a message is the page's while the main frame shows it.
bool MainWindow::AcceptsMessages() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && IsPageOrigin(uri);
}

void MainWindow::TellPage(const desktop::SaveReport& report) {
  if (!view_ || !AcceptsMessages()) return;
  const std::string script = bridge::SaveReportDeliveryScript(desktop::SaveReportJson(report));
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::OnDestroy(GtkWidget*, MainWindow* self) {
  self->downloads_.reset();
  self->nativeSaveDialog_.reset();
  self->window_ = nullptr;
  self->view_ = nullptr;
  gtk_main_quit();
}

void MainWindow::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        MainWindow* self) {
  if (self->loaded_) return;
  self->startFailure_ = std::string("the web view could not start: its web process ") +
                        (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "was ended");
  gtk_widget_destroy(GTK_WIDGET(self->window_));
}

// Shown as soon as the page's document is on its way (committed): the window and the web view
// are painted in the page's background colour until the page draws, and the page then draws
// into a window already on screen instead of one mapped only after every file has loaded. A
// load that fails before it commits shows the window when it finishes.
void MainWindow::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, MainWindow* self) {
  if ((event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) && !self->shown_) {
    self->ShowFirstTime();
  }
  if (event == WEBKIT_LOAD_FINISHED && !self->loaded_) {
    self->loaded_ = true;
    if (self->firstLoad_) self->firstLoad_(self->view_);
  }
}

gboolean MainWindow::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, MainWindow*) {
  // FALSE leaves the decision to WebKit's default. Response decisions are of another type, so they
  // must leave before the cast below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A new window is refused even for the page origin, and so is a request without a URI.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && IsPageOrigin(uri)) {
    return FALSE;
  }
  base::tagged_log::Error((type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                               ? "refused a new window for "
                               : "refused a navigation away from the page origin to ") +
                          ShortenedUri(uri));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void MainWindow::OnRefusal(WebKitUserContentManager*, WebKitJavascriptResult* message,
                           MainWindow* self) {
  gchar* target = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
  // insert reports whether the target is new, so a page that repeats a refused request has it
  // logged once. The full text is compared, though the log shows a shortened one.
  if (self->refused_.insert(target).second) {
    base::tagged_log::Error("refused a request outside the page origin: " + ShortenedUri(target));
  }
  g_free(target);
}

void MainWindow::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                 MainWindow* self) {
  if (!self->AcceptsMessages()) {
    base::tagged_log::Error("refused a bridge message from outside the page origin");
    return;
  }
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  // Tested before the conversion, since jsc_value_to_string would turn a number such as 5 into
  // text as well.
  if (!jsc_value_is_string(value)) {
    base::tagged_log::Error("refused a bridge message that is not a text");
    return;
  }
  gchar* text = jsc_value_to_string(value);
  self->bridge_.HandleMessage(text, self->sink_);
  g_free(text);
}

}  // namespace shell::gtk
