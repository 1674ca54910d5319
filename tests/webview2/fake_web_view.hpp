#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/webview2/com.hpp"
#include "shell/webview2/web_view.hpp"
#include "webview2_unimplemented.hpp"  // generated from the SDK's header

// A web view test double on the SDK's own COM interfaces: an environment that makes a
// controller, a web view that records what the shell sets and registers, and event
// arguments a test fires at the shell's handlers as the runtime would. The controller's and
// the web view's calls that matter for their order go to one call log (Calls), e.g.
// "put_IsVisible(FALSE)", "put_Bounds(0,0,1034,511)", "MoveFocus(PROGRAMMATIC)", "Reload",
// "remove_ProcessFailed", "Close".
namespace webview2_fakes {

using shell::webview2::ComPtr;
using Calls = std::vector<std::string>;

// IUnknown for a double of one interface.
template <typename Unimplemented>
class Counted : public Unimplemented {
 public:
  explicit Counted(const IID& iid) : iid_(iid) {}
  virtual ~Counted() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || Offers(riid)) {
      *object = this;
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The interfaces QueryInterface hands out besides IUnknown (the derived ones of a versioned
  // interface are the same object).
  virtual bool Offers(REFIID riid) const { return IsEqualIID(riid, iid_); }

 private:
  const IID& iid_;
  LONG references_ = 1;
};

// What a page-origin (or any) request got back.
struct Answer {
  int status = 0;
  std::wstring reason;
  std::wstring headers;  // "Name: value" lines joined by CRLF
  std::string body;
  bool answered = false;  // put_Response was called
};

struct PostedMessage {
  std::wstring text;
  DWORD thread = 0;  // the thread PostWebMessageAsString was called on
};

class FakeSettings : public Counted<UnimplementedICoreWebView2Settings> {
 public:
  FakeSettings() : Counted(IID_ICoreWebView2Settings) {}
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    contextMenus = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    devTools = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override {
    statusBar = value;
    return S_OK;
  }
  BOOL contextMenus = TRUE;
  BOOL devTools = TRUE;
  BOOL statusBar = TRUE;
};

class FakeDownload;

// The runtime's web view: ICoreWebView2, and ICoreWebView2_2 to _4 unless `offersVersion4` is
// cleared (a runtime that cannot tell of downloads).
class FakeWebView : public Counted<UnimplementedICoreWebView2_4> {
 public:
  explicit FakeWebView(std::shared_ptr<Calls> calls)
      : Counted(IID_ICoreWebView2), calls(std::move(calls)) {
    *settings.Put() = new FakeSettings;
  }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* handler,
      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler* handler,
      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override;
  // Registered too, though no test fires them here.
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override;

  // What the runtime would do: a request of the page, a message from a document of
  // `source`, a navigation that completed.
  Answer Request(const std::wstring& uri, const std::wstring& method = L"GET",
                 std::vector<std::pair<std::wstring, std::wstring>> headers = {});
  void DeliverMessage(const std::wstring& source, const std::wstring& text);
  void CompleteNavigation();
  // The navigation's document starts to load (before it completes).
  void LoadContent();
  // A process of the web view failed; without a reason the arguments offer only the first
  // version of their interface, as an older runtime's do.
  void FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                   std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason = std::nullopt);
  // A download starts, to be saved as `resultFilePath`; empty when no handler hears of it.
  // A download of the page's `uri` (one of its blob: addresses) that the runtime saves as
  // `resultFilePath`.
  ComPtr<FakeDownload> StartDownload(const std::wstring& resultFilePath,
                                     const std::wstring& uri = L"blob:http://tallowin.invalid/1");

  ComPtr<FakeSettings> settings;
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  std::vector<std::wstring> navigations;
  std::vector<PostedMessage> posted;
  int removedHandlers = 0;
  std::shared_ptr<Calls> calls;
  bool offersVersion4 = true;

 protected:
  bool Offers(REFIID riid) const override;

 private:
  void Note(std::string call) { calls->push_back(std::move(call)); }
  void Removed(const char* event);

  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resourceHandler_;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> messageHandler_;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationHandler_;
  ComPtr<ICoreWebView2ContentLoadingEventHandler> contentLoadingHandler_;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> processFailedHandler_;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> downloadHandler_;
};

// A download as the runtime reports it; the test moves it on with Change.
class FakeDownload : public Counted<UnimplementedICoreWebView2DownloadOperation> {
 public:
  FakeDownload(std::wstring resultFilePath, std::wstring uri)
      : Counted(IID_ICoreWebView2DownloadOperation), resultFilePath_(std::move(resultFilePath)),
        uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                             EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) override;
  HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) override;
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override;

  // The state changes as the runtime would change it, and the handler hears of it.
  void Change(COREWEBVIEW2_DOWNLOAD_STATE state,
              COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE);
  bool Watched() const { return static_cast<bool>(handler_); }

  // What the shell did with the DownloadStarting arguments.
  bool cancelled = false;
  bool handled = false;

 private:
  std::wstring resultFilePath_;
  std::wstring uri_;
  COREWEBVIEW2_DOWNLOAD_STATE state_ = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason_ = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  ComPtr<ICoreWebView2StateChangedEventHandler> handler_;
  EventRegistrationToken token_{};
};

class FakeController : public Counted<UnimplementedICoreWebView2Controller> {
 public:
  FakeController(ComPtr<FakeWebView> webView, std::shared_ptr<Calls> calls)
      : Counted(IID_ICoreWebView2Controller), webView_(std::move(webView)), calls_(std::move(calls)) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  RECT bounds{};
  bool closed = false;

 private:
  ComPtr<FakeWebView> webView_;
  std::shared_ptr<Calls> calls_;
};

// Made where the real environment would be (RunHooks::environment); answers the shell's
// controller request at once with a controller over `webView`. The web view and the
// controller write to the one call log, `calls`.
class FakeEnvironment : public Counted<UnimplementedICoreWebView2Environment> {
 public:
  FakeEnvironment();
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
      IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
      ICoreWebView2WebResourceResponse** response) override;

  // An EnvironmentFactory that hands this environment out and notes the profile folder and
  // the options it was given.
  shell::webview2::EnvironmentFactory Factory();

  // The options' string properties as the loader reads them: "<null>" for a null string,
  // "<no options>" for every property when no options were given.
  struct Options {
    std::wstring browserArguments;
    std::wstring language;
    std::wstring targetVersion;
  };

  std::shared_ptr<Calls> calls = std::make_shared<Calls>();
  ComPtr<FakeWebView> webView;
  ComPtr<FakeController> controller;
  std::vector<std::wstring> profileFolders;
  std::vector<Options> options;
  HWND parent = nullptr;
};

}  // namespace webview2_fakes
