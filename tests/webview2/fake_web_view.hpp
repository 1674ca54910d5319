#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/webview2/com.hpp"
#include "shell/webview2/web_view.hpp"
#include "webview2_unimplemented.hpp"  // generated from the SDK's header

// A web view test double on the SDK's own COM interfaces: an environment that makes a
// controller, a web view that records what the shell sets and registers, and event
// arguments a test fires at the shell's handlers as the runtime would.
namespace webview2_fakes {

using shell::webview2::ComPtr;

// IUnknown for a double of one interface.
template <typename Unimplemented>
class Counted : public Unimplemented {
 public:
  explicit Counted(const IID& iid) : iid_(iid) {}
  virtual ~Counted() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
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

class FakeWebView : public Counted<UnimplementedICoreWebView2> {
 public:
  FakeWebView() : Counted(IID_ICoreWebView2) {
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
  // Registered too, though no test fires them here.
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override;

  // What the runtime would do: a request of the page, a message from a document of
  // `source`, a navigation that completed.
  Answer Request(const std::wstring& uri, const std::wstring& method = L"GET",
                 std::vector<std::pair<std::wstring, std::wstring>> headers = {});
  void DeliverMessage(const std::wstring& source, const std::wstring& text);
  void CompleteNavigation();

  ComPtr<FakeSettings> settings;
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  std::vector<std::wstring> navigations;
  std::vector<PostedMessage> posted;
  int removedHandlers = 0;

 private:
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resourceHandler_;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> messageHandler_;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationHandler_;
};

class FakeController : public Counted<UnimplementedICoreWebView2Controller> {
 public:
  explicit FakeController(ComPtr<FakeWebView> webView)
      : Counted(IID_ICoreWebView2Controller), webView_(std::move(webView)) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    bounds = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    closed = true;
    return S_OK;
  }
  RECT bounds{};
  bool closed = false;

 private:
  ComPtr<FakeWebView> webView_;
};

// Made where the real environment would be (RunHooks::environment); answers the shell's
// controller request at once with a controller over `webView`.
class FakeEnvironment : public Counted<UnimplementedICoreWebView2Environment> {
 public:
  FakeEnvironment();
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
      IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
      ICoreWebView2WebResourceResponse** response) override;

  // An EnvironmentFactory that hands this environment out and notes the profile folder.
  shell::webview2::EnvironmentFactory Factory();

  ComPtr<FakeWebView> webView;
  ComPtr<FakeController> controller;
  std::vector<std::wstring> profileFolders;
  HWND parent = nullptr;
};

}  // namespace webview2_fakes
