#include "shell/webview2/web_view.hpp"

#include <shlwapi.h>

#include <utility>

#include "base/tagged_log.hpp"
#include "base/windows_text.hpp"
#include "shell/webview2/page_origin.hpp"
#include "shell/webview2/wide_text.hpp"

namespace shell::webview2 {

// Hands the bridge's answers to the page; only on the window's thread, and only while the
// web view lives.
class WebMessageSink : public bridge::AnswerSink {
 public:
  explicit WebMessageSink(ComPtr<ICoreWebView2> webView) : webView_(std::move(webView)) {}
  void Deliver(const std::string& answerJson) override {
    if (webView_) webView_->PostWebMessageAsString(base::Utf16Of(answerJson).c_str());
  }
  void Detach() { webView_ = ComPtr<ICoreWebView2>(); }

 private:
  ComPtr<ICoreWebView2> webView_;
};

namespace {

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
  while (SUCCEEDED(iterator->get_HasCurrentHeader(&more)) && more) {
    CoTaskString name;
    CoTaskString value;
    if (SUCCEEDED(iterator->GetCurrentHeader(name.Put(), value.Put()))) {
      converted.headers.emplace_back(base::Utf8Of(name.get()), base::Utf8Of(value.get()));
    }
    if (FAILED(iterator->MoveNext(&more)) || !more) break;
  }
  return converted;
}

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
  if (!body.empty()) {
    *stream.Put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                      static_cast<UINT>(body.size()));
  }
  return stream;
}

}  // namespace

WebViewHost::WebViewHost(HWND window, desktop::Rgba background, const server::PageServer& server,
                         bridge::Bridge& bridge, Events events)
    : window_(window), background_(background), server_(server), bridge_(bridge),
      events_(std::move(events)) {}

WebViewHost::~WebViewHost() {
  if (sink_) sink_->Detach();
  if (webView_) {
    webView_->remove_WebResourceRequested(resourceToken_);
    webView_->remove_WebMessageReceived(messageToken_);
    webView_->remove_NavigationStarting(navigationStartingToken_);
    webView_->remove_NavigationCompleted(navigationCompletedToken_);
    webView_->remove_NewWindowRequested(newWindowToken_);
  }
  if (controller_) controller_->Close();
}

void WebViewHost::Start(const EnvironmentFactory& createEnvironment,
                        const std::wstring& userDataFolder) {
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [this](HRESULT result, ICoreWebView2Environment* environment) {
        return OnEnvironment(result, environment);
      });
  const HRESULT result = createEnvironment(userDataFolder, done.get());
  if (FAILED(result)) Fail("The WebView2 environment could not be created", result);
}

void WebViewHost::Resize(const RECT& client) {
  if (controller_) controller_->put_Bounds(client);
}

HRESULT WebViewHost::OnEnvironment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    Fail("The WebView2 environment could not be created", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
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
  controller_ = ComPtr<ICoreWebView2Controller>(controller);
  if (const HRESULT configured = Configure(); FAILED(configured)) {
    Fail("The WebView2 web view could not be set up", configured);
  }
  return S_OK;
}

HRESULT WebViewHost::Configure() {
  if (HRESULT r = controller_->get_CoreWebView2(webView_.Put()); FAILED(r) || !webView_) {
    return FAILED(r) ? r : E_POINTER;
  }
  ApplySettings();
  if (auto controller2 = controller_.As<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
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

HRESULT WebViewHost::AddHandlers() {
  // The page origin's filter serves the page; the catch-all one lets every other request be
  // refused here rather than reach the network.
  for (const wchar_t* filter : {kPageRequestFilter, L"*"}) {
    if (HRESULT r = webView_->AddWebResourceRequestedFilter(filter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        FAILED(r)) {
      return r;
    }
  }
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
        if (!navigated_) {
          navigated_ = true;
          if (events_.firstNavigationCompleted) events_.firstNavigationCompleted();
        }
        return S_OK;
      });
  auto newWindow = MakeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        CoTaskString uri;
        if (SUCCEEDED(args->get_Uri(uri.Put()))) LogRefusal(base::Utf8Of(uri.get()));
        return args->put_Handled(TRUE);  // no window opens
      });
  for (HRESULT r : {webView_->add_WebResourceRequested(resource.get(), &resourceToken_),
                    webView_->add_WebMessageReceived(message.get(), &messageToken_),
                    webView_->add_NavigationStarting(starting.get(), &navigationStartingToken_),
                    webView_->add_NavigationCompleted(completed.get(), &navigationCompletedToken_),
                    webView_->add_NewWindowRequested(newWindow.get(), &newWindowToken_)}) {
    if (FAILED(r)) return r;
  }
  return S_OK;
}

HRESULT WebViewHost::OnResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.Put())) || !request) return S_OK;
  CoTaskString uri;
  request->get_Uri(uri.Put());
  const std::string address = base::Utf8Of(uri.get());
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  if (std::optional<std::string> target = PageRequestTarget(address)) {
    const server::Response response = server_.Handle(ToRequest(request.get(), std::move(*target)));
    environment_->CreateWebResourceResponse(BodyStream(response).get(), response.status,
                                            base::Utf16Of(response.reason).c_str(),
                                            HeaderLines(response).c_str(), answer.Put());
  } else {
    LogRefusal(address);
    environment_->CreateWebResourceResponse(nullptr, 403, L"Forbidden", L"", answer.Put());
  }
  return answer ? args->put_Response(answer.get()) : S_OK;
}

HRESULT WebViewHost::OnWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString source;
  if (FAILED(args->get_Source(source.Put())) || !IsPageOrigin(base::Utf8Of(source.get()))) {
    return S_OK;  // only the page's own documents may call the bridge
  }
  CoTaskString text;
  if (FAILED(args->TryGetWebMessageAsString(text.Put()))) return S_OK;
  bridge_.HandleMessage(base::Utf8Of(text.get()), sink_);
  return S_OK;
}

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

void WebViewHost::Fail(const std::string& what, HRESULT result) {
  if (events_.failed) events_.failed(what + ": " + SystemMessage(result));
}

void WebViewHost::LogRefusal(const std::string& uri) {
  if (refused_.insert(uri).second) {
    base::tagged_log::Error("refused a request outside the page origin: " + uri);
  }
}

}  // namespace shell::webview2
