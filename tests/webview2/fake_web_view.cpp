/*
 * Plays the browser runtime for the shell's tests, all on the calling thread and without a
 * browser. The shell registers handlers through the add_ methods; a test then calls Request,
 * DeliverMessage, StartDownload and the like, which build an argument object, invoke the stored
 * handler and return once it has returned. Results flow back through the objects: a response's
 * contents are copied into the arguments, and download decisions are written to the FakeDownload.
 * Controller and web view append to one shared call log, so a test can check the order of calls
 * across both.
 */
#include "fake_web_view.hpp"

#include <objidl.h>

#include <string>

namespace webview2_fakes {
namespace {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

// A copy the shell frees with CoTaskMemFree, as the runtime's strings are.
HRESULT CopyOut(const std::wstring& text, LPWSTR* out) {
  // Counts the terminating null as well: L"GET" has 3 characters and takes (3 + 1) * 2 = 8 bytes
  // on Windows. An empty text still gets an allocation of one character, so success never hands
  // out a null pointer.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  CopyMemory(*out, text.c_str(), bytes);
  return S_OK;
}

// Walks its own copy of the headers, so it stays usable after the request that produced it is
// gone. `at_` runs from 0 to the header count, where the count itself means past the end.
class FakeHeaderIterator : public Counted<UnimplementedICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit FakeHeaderIterator(Headers headers)
      : Counted(IID_ICoreWebView2HttpHeadersCollectionIterator), headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    if (at_ >= headers_.size()) return E_INVALIDARG;
    CopyOut(headers_[at_].first, name);
    return CopyOut(headers_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
    *has = at_ < headers_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
    // Stops at the end instead of running on. With two headers the first call moves to 1 and
    // reports TRUE, the second moves to 2 and reports FALSE, and further calls stay at 2.
    if (at_ < headers_.size()) ++at_;
    *has = at_ < headers_.size();
    return S_OK;
  }

 private:
  Headers headers_;
  size_t at_ = 0;
};

class FakeRequestHeaders : public Counted<UnimplementedICoreWebView2HttpRequestHeaders> {
 public:
  explicit FakeRequestHeaders(Headers headers)
      : Counted(IID_ICoreWebView2HttpRequestHeaders), headers_(std::move(headers)) {}
  // Each call makes a new iterator that starts at the first header, so two walks don't disturb
  // each other. The new object's initial reference passes to the caller, which is why there is no
  // AddRef here.
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
    *out = new FakeHeaderIterator(headers_);
    return S_OK;
  }

 private:
  Headers headers_;
};

// Hands its strings out as fresh CoTaskMemAlloc copies and its headers as a new object per call;
// the caller owns and must release each of them.
class FakeRequest : public Counted<UnimplementedICoreWebView2WebResourceRequest> {
 public:
  FakeRequest(std::wstring uri, std::wstring method, Headers headers)
      : Counted(IID_ICoreWebView2WebResourceRequest), uri_(std::move(uri)),
        method_(std::move(method)), headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return CopyOut(method_, method); }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = new FakeRequestHeaders(headers_);
    return S_OK;
  }

 private:
  std::wstring uri_;
  std::wstring method_;
  Headers headers_;
};

// What CreateWebResourceResponse made: the test reads it back.
class FakeResponse : public Counted<UnimplementedICoreWebView2WebResourceResponse> {
 public:
  // Drains the stream while the response is being made, from its current position to its end, so
  // the body no longer depends on the stream afterwards. A null `content` leaves the body empty.
  FakeResponse(IStream* content, int status, std::wstring reason, std::wstring headers)
      : Counted(IID_ICoreWebView2WebResourceResponse) {
    answer.status = status;
    answer.reason = std::move(reason);
    answer.headers = std::move(headers);
    if (content) {
      char buffer[4096];
      ULONG read = 0;
      // Ends on a failed read or on one that yields no bytes, and keeps what came before. A
      // 10000-byte body read in full chunks arrives as 4096, 4096 and 1808 bytes, then a read of 0
      // ends the loop.
      while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) {
        answer.body.append(buffer, read);
      }
    }
  }
  Answer answer;
};

// Carries the request to the handler and the response back. The answer is kept by value, so it
// outlasts the response object, which the shell may release as soon as put_Response returns.
class FakeResourceArgs : public Counted<UnimplementedICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit FakeResourceArgs(ComPtr<FakeRequest> request)
      : Counted(IID_ICoreWebView2WebResourceRequestedEventArgs), request_(std::move(request)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = request_.get();
    // The caller receives a reference of its own to release, while `request_` keeps the one held
    // here.
    request_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    answer = static_cast<FakeResponse*>(response)->answer;  // only the fake environment makes them
    // Must follow the copy above, which overwrites the whole Answer, including this flag, with the
    // response's own value of false.
    answer.answered = true;
    return S_OK;
  }
  Answer answer;

 private:
  ComPtr<FakeRequest> request_;
};

class FakeMessageArgs : public Counted<UnimplementedICoreWebView2WebMessageReceivedEventArgs> {
 public:
  FakeMessageArgs(std::wstring source, std::wstring text)
      : Counted(IID_ICoreWebView2WebMessageReceivedEventArgs), source_(std::move(source)),
        text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return CopyOut(source_, source); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    return CopyOut(text_, text);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return CopyOut(L"\"" + text_ + L"\"", json);  // not escaped: the shell must not use it
  }

 private:
  std::wstring source_;
  std::wstring text_;
};

// Reports an ordinary document in every case; LoadContent therefore cannot present an error page
// to the handler.
class FakeContentLoadingArgs : public Counted<UnimplementedICoreWebView2ContentLoadingEventArgs> {
 public:
  FakeContentLoadingArgs() : Counted(IID_ICoreWebView2ContentLoadingEventArgs) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error) override {
    *error = FALSE;
    return S_OK;
  }
};

// Reports success with the same navigation id of 1 each time, so a handler cannot tell two
// completed navigations apart by id.
class FakeNavigationArgs : public Counted<UnimplementedICoreWebView2NavigationCompletedEventArgs> {
 public:
  FakeNavigationArgs() : Counted(IID_ICoreWebView2NavigationCompletedEventArgs) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = 1;
    return S_OK;
  }
};

// The arguments of ProcessFailed; ICoreWebView2ProcessFailedEventArgs2 only with a reason.
class FakeProcessFailedArgs : public Counted<UnimplementedICoreWebView2ProcessFailedEventArgs2> {
 public:
  FakeProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                        std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason)
      : Counted(IID_ICoreWebView2ProcessFailedEventArgs), kind_(kind), reason_(reason) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  // Requires a reason to be set, because it dereferences the optional unchecked. Offers upholds
  // this: the interface version that declares this method is handed out only when there is a
  // reason.
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    *reason = *reason_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* code) override {
    *code = 1;
    return S_OK;
  }

 protected:
  // Replaces the single-interface check of Counted, since this object answers for one or two
  // versions. Without a reason, a query for the second version gets E_NOINTERFACE and the handler
  // has to manage with the first.
  bool Offers(REFIID riid) const override {
    return IsEqualIID(riid, IID_ICoreWebView2ProcessFailedEventArgs) ||
           (reason_ && IsEqualIID(riid, IID_ICoreWebView2ProcessFailedEventArgs2));
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason_;
};

// Passes the shell's decisions straight to the download object. These arguments live only as long
// as someone holds them, whereas StartDownload returns the download, so the test reads `cancelled`
// and `handled` there.
class FakeDownloadStartingArgs : public Counted<UnimplementedICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit FakeDownloadStartingArgs(ComPtr<FakeDownload> download)
      : Counted(IID_ICoreWebView2DownloadStartingEventArgs), download_(std::move(download)) {}
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
    *out = download_.get();
    download_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    download_->cancelled = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    download_->handled = handled;
    return S_OK;
  }

 private:
  ComPtr<FakeDownload> download_;
};

// Stores the one handler of an event; a second registration replaces the first instead of adding
// to it. The token is the handler's address, which the web view's remove_ methods ignore because
// there is only one slot to clear.
template <typename Handler>
HRESULT Keep(ComPtr<Handler>& slot, Handler* handler, EventRegistrationToken* token) {
  slot = ComPtr<Handler>(handler);
  token->value = reinterpret_cast<intptr_t>(handler);
  return S_OK;
}

}  // namespace

// Decides which versions QueryInterface admits to, reading `offersVersion4` at each query, so a
// test should clear it before the shell asks. With it cleared, versions 2 to 4 all get
// E_NOINTERFACE, although the object still implements their methods.
bool FakeWebView::Offers(REFIID riid) const {
  if (IsEqualIID(riid, IID_ICoreWebView2)) return true;
  return offersVersion4 && (IsEqualIID(riid, IID_ICoreWebView2_2) ||
                            IsEqualIID(riid, IID_ICoreWebView2_3) ||
                            IsEqualIID(riid, IID_ICoreWebView2_4));
}

// Counts and logs every removal call, whether or not a handler was registered. Comparing
// `removedHandlers` with the expected number shows a forgotten removal; the log shows which events
// were removed and when.
void FakeWebView::Removed(const char* event) {
  ++removedHandlers;
  Note(std::string("remove_") + event);
}

HRESULT FakeWebView::get_Settings(ICoreWebView2Settings** value) {
  *value = settings.get();
  settings->AddRef();
  return S_OK;
}

HRESULT FakeWebView::Navigate(LPCWSTR uri) {
  navigations.emplace_back(uri);
  return S_OK;
}

// Only records the filter. Request doesn't consult the list, so a test has to check `filters`
// itself to know that the runtime would have raised the event.
HRESULT FakeWebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  filters.emplace_back(uri, context);
  return S_OK;
}

HRESULT FakeWebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                              EventRegistrationToken* token) {
  return Keep(resourceHandler_, handler, token);
}
HRESULT FakeWebView::remove_WebResourceRequested(EventRegistrationToken) {
  resourceHandler_ = {};
  Removed("WebResourceRequested");
  return S_OK;
}
HRESULT FakeWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                            EventRegistrationToken* token) {
  return Keep(messageHandler_, handler, token);
}
HRESULT FakeWebView::remove_WebMessageReceived(EventRegistrationToken) {
  messageHandler_ = {};
  Removed("WebMessageReceived");
  return S_OK;
}
HRESULT FakeWebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                             EventRegistrationToken* token) {
  return Keep(navigationHandler_, handler, token);
}
HRESULT FakeWebView::remove_NavigationCompleted(EventRegistrationToken) {
  navigationHandler_ = {};
  Removed("NavigationCompleted");
  return S_OK;
}
HRESULT FakeWebView::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                        EventRegistrationToken* token) {
  return Keep(contentLoadingHandler_, handler, token);
}
HRESULT FakeWebView::remove_ContentLoading(EventRegistrationToken) {
  contentLoadingHandler_ = {};
  Removed("ContentLoading");
  return S_OK;
}
// Drops the handler and gives back a fixed token, so this event can't be raised from here. Its
// removal is still counted and logged like the others.
HRESULT FakeWebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                            EventRegistrationToken* token) {
  token->value = 1;
  return S_OK;
}
HRESULT FakeWebView::remove_NavigationStarting(EventRegistrationToken) {
  Removed("NavigationStarting");
  return S_OK;
}
HRESULT FakeWebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                            EventRegistrationToken* token) {
  token->value = 2;
  return S_OK;
}
HRESULT FakeWebView::remove_NewWindowRequested(EventRegistrationToken) {
  Removed("NewWindowRequested");
  return S_OK;
}
HRESULT FakeWebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                       EventRegistrationToken* token) {
  return Keep(processFailedHandler_, handler, token);
}
HRESULT FakeWebView::remove_ProcessFailed(EventRegistrationToken) {
  processFailedHandler_ = {};
  Removed("ProcessFailed");
  return S_OK;
}
HRESULT FakeWebView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                          EventRegistrationToken* token) {
  return Keep(downloadHandler_, handler, token);
}
HRESULT FakeWebView::remove_DownloadStarting(EventRegistrationToken) {
  downloadHandler_ = {};
  Removed("DownloadStarting");
  return S_OK;
}

HRESULT FakeWebView::Reload() {
  Note("Reload");
  return S_OK;
}

// Records the calling thread with the text, so that a test can check that messages are posted from
// the thread it expects. The message goes no further than this list.
HRESULT FakeWebView::PostWebMessageAsString(LPCWSTR message) {
  posted.push_back({message, GetCurrentThreadId()});
  return S_OK;
}

// Takes the answer as it stands when the handler returns, so a response set later is not seen.
// `answered` stays false and `status` 0 both when no handler is registered and when the handler
// sets no response.
Answer FakeWebView::Request(const std::wstring& uri, const std::wstring& method, Headers headers) {
  if (!resourceHandler_) return {};
  ComPtr<FakeRequest> request;
  *request.Put() = new FakeRequest(uri, method, std::move(headers));
  ComPtr<FakeResourceArgs> args;
  *args.Put() = new FakeResourceArgs(request);
  resourceHandler_->Invoke(this, args.get());
  return args->answer;
}

// Does nothing when no handler is registered, so a message sent after remove_WebMessageReceived is
// silently dropped. `source` is passed on as given, which lets a test pose as a document of any
// origin.
void FakeWebView::DeliverMessage(const std::wstring& source, const std::wstring& text) {
  if (!messageHandler_) return;
  ComPtr<FakeMessageArgs> args;
  *args.Put() = new FakeMessageArgs(source, text);
  messageHandler_->Invoke(this, args.get());
}

void FakeWebView::CompleteNavigation() {
  if (!navigationHandler_) return;
  ComPtr<FakeNavigationArgs> args;
  *args.Put() = new FakeNavigationArgs;
  navigationHandler_->Invoke(this, args.get());
}

void FakeWebView::LoadContent() {
  if (!contentLoadingHandler_) return;
  ComPtr<FakeContentLoadingArgs> args;
  *args.Put() = new FakeContentLoadingArgs;
  contentLoadingHandler_->Invoke(this, args.get());
}

void FakeWebView::FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                              std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason) {
  if (!processFailedHandler_) return;
  ComPtr<FakeProcessFailedArgs> args;
  *args.Put() = new FakeProcessFailedArgs(kind, reason);
  // Held for the call: the handler may call remove_ProcessFailed while it runs, which empties the
  // slot, and the object must not be destroyed under its own Invoke.
  ComPtr<ICoreWebView2ProcessFailedEventHandler> handler = processFailedHandler_;
  handler->Invoke(this, args.get());
}

// Raises the event and returns the download after the handler has made its decisions, still in
// progress. The test then reads the flags and moves the download on with Change.
ComPtr<FakeDownload> FakeWebView::StartDownload(const std::wstring& resultFilePath,
                                                const std::wstring& uri) {
  if (!downloadHandler_) return {};
  ComPtr<FakeDownload> download;
  *download.Put() = new FakeDownload(resultFilePath, uri);
  ComPtr<FakeDownloadStartingArgs> args;
  *args.Put() = new FakeDownloadStartingArgs(download);
  // A second reference for the length of the call, as in FailProcess, in case the handler removes
  // its own registration.
  ComPtr<ICoreWebView2DownloadStartingEventHandler> handler = downloadHandler_;
  handler->Invoke(this, args.get());
  return download;
}

HRESULT FakeDownload::add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                       EventRegistrationToken* token) {
  handler_ = ComPtr<ICoreWebView2StateChangedEventHandler>(handler);
  token->value = reinterpret_cast<intptr_t>(handler);
  token_ = *token;
  return S_OK;
}
// Unlike the web view's removals, this one compares tokens: a token other than the last one issued
// gets E_INVALIDARG and leaves the handler in place. After a successful removal Watched reports
// false.
HRESULT FakeDownload::remove_StateChanged(EventRegistrationToken token) {
  if (token.value != token_.value) return E_INVALIDARG;
  handler_ = {};
  return S_OK;
}
HRESULT FakeDownload::get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) {
  *state = state_;
  return S_OK;
}
HRESULT FakeDownload::get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) {
  *reason = reason_;
  return S_OK;
}
HRESULT FakeDownload::get_ResultFilePath(LPWSTR* path) { return CopyOut(resultFilePath_, path); }
HRESULT FakeDownload::get_Uri(LPWSTR* uri) { return CopyOut(uri_, uri); }

// Stores the new state and reason before invoking the handler, because the handler learns them
// only by calling get_State and get_InterruptReason. Without a handler the values still change,
// and later reads see them.
void FakeDownload::Change(COREWEBVIEW2_DOWNLOAD_STATE state,
                          COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
  state_ = state;
  reason_ = reason;
  // Held for the call, as the runtime does: the handler may remove itself.
  if (ComPtr<ICoreWebView2StateChangedEventHandler> handler = handler_) {
    // The event arguments are null, so a handler has to work from the sender, which is this
    // download.
    handler->Invoke(this, nullptr);
  }
}

HRESULT FakeController::get_CoreWebView2(ICoreWebView2** value) {
  *value = webView_.get();
  webView_->AddRef();
  return S_OK;
}
HRESULT FakeController::put_Bounds(RECT value) {
  bounds = value;
  calls_->push_back("put_Bounds(" + std::to_string(value.left) + "," + std::to_string(value.top) +
                    "," + std::to_string(value.right) + "," + std::to_string(value.bottom) + ")");
  return S_OK;
}
HRESULT FakeController::put_IsVisible(BOOL visible) {
  calls_->push_back(visible ? "put_IsVisible(TRUE)" : "put_IsVisible(FALSE)");
  return S_OK;
}
// Spells out only the programmatic reason; another reason is logged by its number, so value 1
// gives "MoveFocus(1)".
HRESULT FakeController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  calls_->push_back(reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
                        ? "MoveFocus(PROGRAMMATIC)"
                        : "MoveFocus(" + std::to_string(reason) + ")");
  return S_OK;
}
HRESULT FakeController::NotifyParentWindowPositionChanged() {
  calls_->push_back("NotifyParentWindowPositionChanged");
  return S_OK;
}
// Sets the flag and logs the call, but leaves the web view and its handlers as they are. Events
// can still be fired after Close, so handlers stop hearing them only through their remove_ calls.
HRESULT FakeController::Close() {
  closed = true;
  calls_->push_back("Close");
  return S_OK;
}

// The web view has to exist first, because the controller takes a pointer to it. Both share the
// `calls` vector, which the member's initializer has already made before this body runs.
FakeEnvironment::FakeEnvironment() : Counted(IID_ICoreWebView2Environment) {
  *webView.Put() = new FakeWebView(calls);
  *controller.Put() = new FakeController(webView, calls);
}

// Runs the completion handler before returning, so the shell must be ready for the controller
// while still inside its own request. The handler's result becomes the result of this call, and
// repeated requests get the same controller.
HRESULT FakeEnvironment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  parent = parentWindow;
  return done->Invoke(S_OK, controller.get());
}

// Accepts null for `reason` and `headers` and turns them into empty strings, since a std::wstring
// must not be constructed from a null pointer. The response's first reference goes to the caller.
HRESULT FakeEnvironment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                   LPCWSTR headers,
                                                   ICoreWebView2WebResourceResponse** response) {
  *response = new FakeResponse(content, status, reason ? reason : L"", headers ? headers : L"");
  return S_OK;
}

// The returned function holds a plain pointer to this object, so the environment must outlive
// every call of it. Each call adds one entry to `profileFolders` and one to `options`, so equal
// indexes belong to the same call.
shell::webview2::EnvironmentFactory FakeEnvironment::Factory() {
  return [this](const std::wstring& folder, ICoreWebView2EnvironmentOptions* options,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    profileFolders.push_back(folder);
    // Reads one property through a pointer to its getter, and turns null options, a failed getter
    // and a null string into distinct marker texts. The explicit std::wstring on the early returns
    // keeps the lambda's deduced return type the same throughout.
    auto read = [options](HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
      if (!options) return std::wstring(L"<no options>");
      LPWSTR text = nullptr;
      if (FAILED((options->*get)(&text))) return std::wstring(L"<failed>");
      std::wstring copy = text ? text : L"<null>";
      CoTaskMemFree(text);
      return copy;
    };
    // `this->` is needed because the parameter `options` hides the member of that name.
    this->options.push_back({
        .browserArguments = read(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments),
        .language = read(&ICoreWebView2EnvironmentOptions::get_Language),
        .targetVersion = read(&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion),
    });
    // Comes last, so the folder and options are already recorded when the handler runs; it may go
    // on to request the controller from within this call.
    return done->Invoke(S_OK, this);
  };
}

}  // namespace webview2_fakes
