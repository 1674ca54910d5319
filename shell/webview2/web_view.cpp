/*
 * Hosts the web view in the main window and keeps the page within its own origin. Start asks for
 * an environment, whose completion asks for a controller, whose completion configures the view,
 * adds the event handlers and navigates to the page root. From then on events drive it: requests
 * go to the page server or get a 403, messages from the page go to the bridge, and answers and
 * download reports return through a shared sink. Close detaches the sink, removes the handlers and
 * drops the view; it has to run before the host goes, because the handlers call back into it.
 */
#include "shell/webview2/web_view.hpp"

#include <shlwapi.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "WebView2TargetVersion.h"
#include "base/tagged_log.hpp"
#include "base/windows_text.hpp"
#include "shell/desktop/save_report.hpp"
#include "shell/webview2/page_origin.hpp"
#include "shell/webview2/wide_text.hpp"

namespace shell::webview2 {

// Hands the bridge's answers to the page; only on the window's thread, and only while the
// web view lives.
class WebMessageSink : public bridge::AnswerSink {
 public:
  // The host, the bridge's pending calls and running downloads can share one sink, so it may
  // outlive the web view. Once Detach has emptied the pointer, a late Deliver does nothing.
  explicit WebMessageSink(ComPtr<ICoreWebView2> webView) : webView_(std::move(webView)) {}
  void Deliver(const std::string& answerJson) override {
    // Posted as a string: the page receives the JSON text itself and has to parse it.
    if (webView_) webView_->PostWebMessageAsString(base::Utf16Of(answerJson).c_str());
  }
  void Detach() { webView_ = ComPtr<ICoreWebView2>(); }

 private:
  ComPtr<ICoreWebView2> webView_;
};

namespace {

// Turns a web view request into the page server's form. What cannot be read is left out rather
// than failing the request: the method falls back to GET, and without a header iterator the result
// carries just the path and method.
server::Request ToRequest(ICoreWebView2WebResourceRequest* request, std::string target) {
  server::Request converted;
  converted.path = std::move(target);
  CoTaskString method;
  converted.method = SUCCEEDED(request->get_Method(method.Put())) ? base::Utf8Of(method.get()) : "GET";
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (FAILED(request->get_Headers(headers.Put())) || !headers ||
      FAILED(headers->GetIterator(iterator.Put())) || !iterator) {
    return converted;
  }
  BOOL more = FALSE;
  // Asking for a current header first covers an empty collection, where the body does not run at
  // all.
  while (SUCCEEDED(iterator->get_HasCurrentHeader(&more)) && more) {
    // New holders on each turn, because Put hands out the slot without freeing what it holds; a
    // reused one would leak the previous header's text.
    CoTaskString name;
    CoTaskString value;
    if (SUCCEEDED(iterator->GetCurrentHeader(name.Put(), value.Put()))) {
      converted.headers.emplace_back(base::Utf8Of(name.get()), base::Utf8Of(value.get()));
    }
    if (FAILED(iterator->MoveNext(&more)) || !more) break;
  }
  return converted;
}

// The lines are parted by CR LF with none after the last, as CreateWebResourceResponse takes them:
// two headers give "A: 1\r\nB: 2", and none give an empty string.
std::wstring HeaderLines(const server::Response& response) {
  std::string lines;
  for (const auto& [name, value] : response.headers) {
    if (!lines.empty()) lines += "\r\n";
    lines += name + ": " + value;
  }
  return base::Utf16Of(lines);
}

// The body as a stream the web view reads; nothing for an empty body.
ComPtr<IStream> BodyStream(const server::Response& response) {
  const std::string_view body = response.Body();
  ComPtr<IStream> stream;
  // SHCreateMemStream copies the bytes, so the stream does not depend on the response's lifetime.
  // It returns a stream that already has one reference; writing it into the slot takes that over,
  // where the ComPtr constructor would add another.
  if (!body.empty()) {
    *stream.Put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                      static_cast<UINT>(body.size()));
  }
  return stream;
}

// A string property as the SDK's own options keep it: null until set, then a copy the caller
// frees with CoTaskMemFree.
class OptionText {
 public:
  OptionText() = default;
  explicit OptionText(std::wstring text) : text_(std::move(text)) {}
  // Unset and empty differ: unset gives S_OK with a null pointer, while an empty text gives an
  // allocated string of just its terminator.
  HRESULT Get(LPWSTR* out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!text_) return S_OK;
    // The terminator is counted in: "en" takes (2 + 1) * 2 = 6 bytes.
    const size_t bytes = (text_->size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    CopyMemory(*out, text_->c_str(), bytes);
    return S_OK;
  }
  HRESULT Put(LPCWSTR text) {
    // A null text returns the property to unset.
    text_ = text ? std::optional<std::wstring>(text) : std::nullopt;
    return S_OK;
  }

 private:
  std::optional<std::wstring> text_;
};

// The options the environment is created with: those of the SDK's own options class (which
// needs WRL), with the browser arguments set.
class EnvironmentOptions : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  EnvironmentOptions() : ComObject(IID_ICoreWebView2EnvironmentOptions) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return arguments_.Get(value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return arguments_.Put(value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return language_.Get(value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return language_.Put(value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return targetVersion_.Get(value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return targetVersion_.Put(value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = singleSignOn_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    singleSignOn_ = allow;
    return S_OK;
  }

 private:
  OptionText arguments_;
  OptionText language_;
  // Preset from the SDK's header, while the other two texts read back as null until they are put.
  OptionText targetVersion_{WEBVIEW2_TARGET_VERSION};
  BOOL singleSignOn_ = FALSE;
};

// What ended a process of the web view, as "crashed" in "the browser process crashed".
std::string FailureReason(ICoreWebView2ProcessFailedEventArgs* args) {
  // The reason is only on the second version of the arguments' interface, so it is queried for. A
  // runtime without it, or one that gives no reason, yields the plain "ended", which still
  // completes the caller's sentence.
  auto detailed = ComPtr<ICoreWebView2ProcessFailedEventArgs>(args).As<
      ICoreWebView2ProcessFailedEventArgs2>(IID_ICoreWebView2ProcessFailedEventArgs2);
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  if (!detailed || FAILED(detailed->get_Reason(&reason))) return "ended";
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE: return "stopped responding";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED: return "was terminated";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED: return "crashed";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED: return "could not be started";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY: return "ran out of memory";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_PROFILE_DELETED: return "lost its profile folder";
    default: return "ended unexpectedly";
  }
}

// Why a download stopped, in words.
std::string_view InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
  // Looks the code up in a table. The returned view points at a string literal, so it stays valid
  // after the call; a code that is not listed, NONE among them, gives "no reason given".
  struct Name {
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason;
    std::string_view text;
  };
  static constexpr Name kNames[] = {
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED, "the file could not be written"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED, "access to the file was denied"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE, "no space left on the disk"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG, "the file name is too long"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_LARGE, "the file is too large"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_MALICIOUS, "the file was found malicious"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TRANSIENT_ERROR, "a passing file error"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_BLOCKED_BY_POLICY, "blocked by policy"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_SECURITY_CHECK_FAILED,
       "the file's security check failed"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_SHORT, "the file is too short"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_HASH_MISMATCH, "the file's hash does not match"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED, "network failure"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT, "network timeout"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED, "network disconnected"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_SERVER_DOWN, "the server is down"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST, "invalid network request"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED, "server failure"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_NO_RANGE, "the server cannot resume"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_BAD_CONTENT, "the server has no such file"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNAUTHORIZED, "unauthorized"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CERTIFICATE_PROBLEM,
       "the server's certificate is not valid"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FORBIDDEN, "forbidden"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNEXPECTED_RESPONSE,
       "unexpected server response"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CONTENT_LENGTH_MISMATCH,
       "the content length does not match"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CROSS_ORIGIN_REDIRECT,
       "redirected to another origin"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED, "cancelled by the user"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN, "the web view was shut down"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED, "paused by the user"},
      {COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_DOWNLOAD_PROCESS_CRASHED,
       "the download process crashed"},
  };
  for (const Name& name : kNames) {
    if (name.reason == reason) return name.text;
  }
  return "no reason given";
}

// The report of a download that has ended, for the page: where it was saved, or why not.
desktop::SaveReport EndedDownload(ICoreWebView2DownloadOperation* download,
                                  COREWEBVIEW2_DOWNLOAD_STATE state, std::string address) {
  // Expects a download that is no longer in progress: any state but COMPLETED is treated as
  // interrupted.
  desktop::SaveReport report;
  report.address = std::move(address);
  CoTaskString file;
  download->get_ResultFilePath(file.Put());
  const std::string path = file.get() ? base::Utf8Of(file.get()) : "";
  if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
    // "D:\Saved\plot.png" splits into file "plot.png" and folder "D:\Saved"; a path without a
    // separator is all file, with an empty folder.
    const size_t slash = path.find_last_of("\\/");
    report.outcome = desktop::SaveReport::Outcome::kSaved;
    report.file = slash == std::string::npos ? path : path.substr(slash + 1);
    report.folder = slash == std::string::npos ? "" : path.substr(0, slash);
    return report;
  }
  // Starts at NONE, so that a failed query reads as "no reason given" in the log and the report.
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  download->get_InterruptReason(&reason);
  base::tagged_log::Error("a download was interrupted (" + std::string(InterruptReason(reason)) +
                          "): " + path);
  // A cancelled download gets an outcome of its own and no reason text, so the page can tell the
  // user's choice from a failure. It is logged all the same.
  if (reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED) {
    report.outcome = desktop::SaveReport::Outcome::kCancelled;
  } else {
    report.outcome = desktop::SaveReport::Outcome::kFailed;
    report.reason = InterruptReason(reason);
  }
  return report;
}

}  // namespace

WebViewHost::WebViewHost(HWND window, desktop::Rgba background, const server::PageServer& server,
                         bridge::Bridge& bridge, Events events)
    : window_(window), background_(background), server_(server), bridge_(bridge),
      events_(std::move(events)) {}

// Usually the window's destruction has closed the host already. A second Close finds the pointers
// empty and does nothing more.
WebViewHost::~WebViewHost() { Close(); }

// The sink goes first, so that an answer arriving from now on is dropped. The handlers are removed
// while the view still exists, since most hold a bare pointer to this host; then the controller is
// closed and the references are released.
void WebViewHost::Close() {
  if (sink_) sink_->Detach();
  if (webView_) {
    webView_->remove_WebResourceRequested(resourceToken_);
    webView_->remove_WebMessageReceived(messageToken_);
    webView_->remove_NavigationStarting(navigationStartingToken_);
    webView_->remove_NavigationCompleted(navigationCompletedToken_);
    webView_->remove_ContentLoading(contentLoadingToken_);
    webView_->remove_NewWindowRequested(newWindowToken_);
    webView_->remove_ProcessFailed(processFailedToken_);
  }
  if (webView4_) webView4_->remove_DownloadStarting(downloadToken_);
  if (controller_) controller_->Close();
  webView4_ = ComPtr<ICoreWebView2_4>();
  webView_ = ComPtr<ICoreWebView2>();
  controller_ = ComPtr<ICoreWebView2Controller>();
}

// Creation is asynchronous: on success this returns with no web view yet, and OnEnvironment
// carries on from the message loop. An immediate refusal goes to Fail here, as no completion can
// be counted on then.
void WebViewHost::Start(const EnvironmentFactory& createEnvironment,
                        const std::wstring& userDataFolder) {
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [this](HRESULT result, ICoreWebView2Environment* environment) {
        return OnEnvironment(result, environment);
      });
  // A new ComObject starts with one reference, which the slot takes over.
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  *options.Put() = new EnvironmentOptions;
  // Set before the environment is asked for, because the browser arguments are read from the
  // options at its creation.
  options->put_AdditionalBrowserArguments(kBrowserArguments);
  const HRESULT result = createEnvironment(userDataFolder, options.get(), done.get());
  if (FAILED(result)) Fail("The WebView2 environment could not be created", result);
}

void WebViewHost::Resize(const RECT& client) {
  // A resize before the controller exists can be ignored: Configure reads the window's client area
  // for itself.
  if (controller_) controller_->put_Bounds(client);
}

void WebViewHost::Shown() {
  // The time limit can show the window before there is a controller; Configure then sets the
  // bounds when one arrives.
  if (!controller_) return;
  // A controller counts as visible from its creation, even in a hidden window. Switching it off
  // first makes the TRUE that follows a real change.
  controller_->put_IsVisible(FALSE);
  controller_->put_IsVisible(TRUE);
  // The client area is read afresh, since it may have changed since Configure, and the focus moves
  // into the page last, once it is visible and in place.
  RECT client;
  GetClientRect(window_, &client);
  controller_->put_Bounds(client);
  Focus();
}

void WebViewHost::Focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebViewHost::Moved() {
  // The web view does not see its parent move by itself; it needs this call to keep its dialogs
  // and accessibility positions right.
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

// Second step of the start. A failure is reported through Fail, and S_OK only tells the runtime
// that the callback was handled. A success code with no object is reported as E_POINTER.
HRESULT WebViewHost::OnEnvironment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    Fail("The WebView2 environment could not be created", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  // Kept with a reference of its own, since the argument is only lent for the call and
  // OnResourceRequested needs the environment to make each response.
  environment_ = ComPtr<ICoreWebView2Environment>(environment);
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [this](HRESULT created, ICoreWebView2Controller* controller) {
        return OnController(created, controller);
      });
  const HRESULT asked = environment->CreateCoreWebView2Controller(window_, done.get());
  if (FAILED(asked)) Fail("The WebView2 web view could not be created", asked);
  return S_OK;
}

HRESULT WebViewHost::OnController(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    Fail("The WebView2 web view could not be created", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  // The controller keeps the web view alive, so a reference must be held beyond this callback.
  controller_ = ComPtr<ICoreWebView2Controller>(controller);
  if (const HRESULT configured = Configure(); FAILED(configured)) {
    Fail("The WebView2 web view could not be set up", configured);
  }
  return S_OK;
}

// The order matters. Settings and background are in place before there is content, the sink exists
// before the handlers that pass it on, and the handlers are added before Navigate, because the
// page's host resolves nowhere and its first request has to be answered here.
HRESULT WebViewHost::Configure() {
  if (HRESULT r = controller_->get_CoreWebView2(webView_.Put()); FAILED(r) || !webView_) {
    return FAILED(r) ? r : E_POINTER;
  }
  ApplySettings();
  if (auto controller2 = controller_.As<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    // This colour fills the view until the page paints; with the window's own background and full
    // opacity, the change from window to page does not flash.
    controller2->put_DefaultBackgroundColor(
        {.A = 255, .R = background_.r, .G = background_.g, .B = background_.b});
  }
  RECT client;
  GetClientRect(window_, &client);
  controller_->put_Bounds(client);
  sink_ = std::make_shared<WebMessageSink>(webView_);
  if (HRESULT r = AddHandlers(); FAILED(r)) return r;
  return webView_->Navigate(base::Utf16Of(kPageRootUri).c_str());
}

// Nothing here stops the start: if the settings, or a later version of their interface, are not
// available, the runtime's defaults stay. It has to run before Navigate, as changed settings take
// effect with the next navigation.
void WebViewHost::ApplySettings() {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(webView_->get_Settings(settings.Put())) || !settings) return;
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  if (auto third = settings.As<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
    third->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
  if (auto sixth = settings.As<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
    sixth->put_IsSwipeNavigationEnabled(FALSE);
  }
}

// Reached from both content loading and navigation completed, whichever comes first, and again
// after a reload. The flag lets one call through and is set before the callback, so a nested event
// cannot repeat it. Completion is also raised for a failed navigation, so the window appears then
// too.
void WebViewHost::PageArriving() {
  if (navigated_) return;
  navigated_ = true;
  if (events_.firstPageArriving) events_.firstPageArriving();
}

HRESULT WebViewHost::AddHandlers() {
  // The page origin's filter serves the page; the catch-all one lets every other request be
  // refused here rather than reach the network.
  for (const wchar_t* filter : {kPageRequestFilter, L"*"}) {
    if (HRESULT r = webView_->AddWebResourceRequestedFilter(filter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        FAILED(r)) {
      return r;
    }
  }
  // The handlers are held here only until this function returns; the web view takes its own
  // reference to each when it is added. Their captured host pointer is why Close has to remove
  // them.
  auto resource = MakeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return OnResourceRequested(args);
      });
  auto message = MakeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        return OnWebMessage(args);
      });
  auto starting = MakeHandler<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return OnNavigationStarting(args);
      });
  auto completed = MakeHandler<ICoreWebView2NavigationCompletedEventHandler>(
      IID_ICoreWebView2NavigationCompletedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
        PageArriving();
        return S_OK;
      });
  // The page's document is on its way: the window can be shown in the page's background
  // colour, and the page then draws into a window already on the screen.
  auto contentLoading = MakeHandler<ICoreWebView2ContentLoadingEventHandler>(
      IID_ICoreWebView2ContentLoadingEventHandler,
      [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        PageArriving();
        return S_OK;
      });
  auto newWindow = MakeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        CoTaskString uri;
        // A new window is refused whatever its address, the page's own included; the page stays in
        // the one view.
        if (SUCCEEDED(args->get_Uri(uri.Put()))) LogRefusal(base::Utf8Of(uri.get()));
        return args->put_Handled(TRUE);  // no window opens
      });
  auto processFailed = MakeHandler<ICoreWebView2ProcessFailedEventHandler>(
      IID_ICoreWebView2ProcessFailedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        return OnProcessFailed(args);
      });
  // The whole list is evaluated, in order, before the first result is looked at, so a failure does
  // not stop the later handlers from being added. The first failing result is the one returned.
  // Each token is kept for Close.
  for (HRESULT r : {webView_->add_WebResourceRequested(resource.get(), &resourceToken_),
                    webView_->add_WebMessageReceived(message.get(), &messageToken_),
                    webView_->add_NavigationStarting(starting.get(), &navigationStartingToken_),
                    webView_->add_NavigationCompleted(completed.get(), &navigationCompletedToken_),
                    webView_->add_ContentLoading(contentLoading.get(), &contentLoadingToken_),
                    webView_->add_NewWindowRequested(newWindow.get(), &newWindowToken_),
                    webView_->add_ProcessFailed(processFailed.get(), &processFailedToken_)}) {
    if (FAILED(r)) return r;
  }
  // Downloads are watched where the runtime can tell of them (ICoreWebView2_4).
  webView4_ = webView_.As<ICoreWebView2_4>(IID_ICoreWebView2_4);
  if (webView4_) {
    auto downloads = MakeHandler<ICoreWebView2DownloadStartingEventHandler>(
        IID_ICoreWebView2DownloadStartingEventHandler,
        [this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
          return OnDownloadStarting(args);
        });
    // Not fatal: the page works without download reports. The pointer is dropped so that Close
    // does not remove a handler that was never added.
    if (FAILED(webView4_->add_DownloadStarting(downloads.get(), &downloadToken_))) {
      webView4_ = ComPtr<ICoreWebView2_4>();
    }
  }
  return S_OK;
}

// Answers every request the filters catch, on the window's thread and before returning. An address
// outside the page origin, or one that could not be read and so is empty, gets a 403 made here.
HRESULT WebViewHost::OnResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.Put())) || !request) return S_OK;
  CoTaskString uri;
  request->get_Uri(uri.Put());
  const std::string address = base::Utf8Of(uri.get());
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  if (std::optional<std::string> target = PageRequestTarget(address)) {
    // Only the target, such as "/assets/a.js?v=1", reaches the page server, still percent-encoded
    // and with its query.
    const server::Response response = server_.Handle(ToRequest(request.get(), std::move(*target)));
    environment_->CreateWebResourceResponse(BodyStream(response).get(), response.status,
                                            base::Utf16Of(response.reason).c_str(),
                                            HeaderLines(response).c_str(), answer.Put());
  } else {
    LogRefusal(address);
    environment_->CreateWebResourceResponse(nullptr, 403, L"Forbidden", L"", answer.Put());
  }
  // If no response could be made, none is set and the request is left to the runtime.
  return answer ? args->put_Response(answer.get()) : S_OK;
}

HRESULT WebViewHost::OnWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString source;
  if (FAILED(args->get_Source(source.Put())) || !IsPageOrigin(base::Utf8Of(source.get()))) {
    return S_OK;  // only the page's own documents may call the bridge
  }
  CoTaskString text;
  // Succeeds only for a message the page posted as a string; any other kind is dropped without an
  // answer.
  if (FAILED(args->TryGetWebMessageAsString(text.Put()))) return S_OK;
  // The bridge gets a shared pointer to the sink, so an answer may come after this call has
  // returned, even after Close, when the sink discards it.
  bridge_.HandleMessage(base::Utf8Of(text.get()), sink_);
  return S_OK;
}

// Cancels a navigation that would leave the page origin, so the page stays loaded. The first
// navigation and reloads pass through here too and are let go on.
HRESULT WebViewHost::OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  CoTaskString uri;
  if (FAILED(args->get_Uri(uri.Put()))) return S_OK;
  const std::string address = base::Utf8Of(uri.get());
  if (!IsPageOrigin(address)) {
    LogRefusal(address);
    args->put_Cancel(TRUE);
  }
  return S_OK;
}

HRESULT WebViewHost::OnProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // RunWindow's handler for this shows the error and ends the process, so it does not return
      // here. The reason completes the sentence: "the browser process crashed".
      if (events_.browserStopped) events_.browserStopped("the browser process " + FailureReason(args));
      break;
    // The runtime leaves an error page with reloading turned off: the page comes back here.
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      Reload("the page's renderer " + FailureReason(args));
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      Reload("the page's renderer stopped responding");
      break;
    default:  // the runtime starts its other helper processes again by itself
      break;
  }
  return S_OK;
}

void WebViewHost::Reload(const std::string& why) {
  base::tagged_log::Error(why + "; reloading the page");
  // There is nothing to reload once Close has dropped the view.
  if (webView_) webView_->Reload();
}

// Neither cancelled nor handled: the runtime goes on with it and shows its download flyout.
// Once it has ended the page is told where it went, or why it did not (an interrupted one is
// logged too).
HRESULT WebViewHost::OnDownloadStarting(ICoreWebView2DownloadStartingEventArgs* args) {
  ComPtr<ICoreWebView2DownloadOperation> download;
  if (FAILED(args->get_DownloadOperation(download.Put())) || !download) return S_OK;
  CoTaskString uri;
  const std::string address = SUCCEEDED(download->get_Uri(uri.Put())) && uri.get() ? base::Utf8Of(uri.get()) : "";
  // The handler needs its own token to remove itself, but the token is written only when the
  // handler is added below. Sharing it lets the handler read the value filled in later.
  auto token = std::make_shared<EventRegistrationToken>();
  auto changed = MakeHandler<ICoreWebView2StateChangedEventHandler>(
      IID_ICoreWebView2StateChangedEventHandler,
      [token, address, sink = sink_](ICoreWebView2DownloadOperation* operation, IUnknown*) {
        COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
        // A change back to in progress, or a state that cannot be read, is not an end: the handler
        // stays and waits for the next change.
        if (FAILED(operation->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) {
          return S_OK;
        }
        // Removed at the first end state, so a download is reported to the page once.
        operation->remove_StateChanged(*token);  // it has ended
        if (sink) sink->Deliver(desktop::SaveReportJson(EndedDownload(operation, state, address)));
        return S_OK;
      });
  download->add_StateChanged(changed.get(), token.get());
  return S_OK;
}

// Gives texts of the form "what: system message". RunWindow's handler destroys the window, which
// closes this host before the call returns, so callers must not use the web view after it.
void WebViewHost::Fail(const std::string& what, HRESULT result) {
  if (events_.failed) events_.failed(what + ": " + SystemMessage(result));
}

void WebViewHost::LogRefusal(const std::string& uri) {
  // insert tells whether the address is new, so a page that keeps asking for the same one logs a
  // single line. Requests, navigations and new windows share the set.
  if (refused_.insert(uri).second) {
    base::tagged_log::Error("refused a request outside the page origin: " + uri);
  }
}

}  // namespace shell::webview2
