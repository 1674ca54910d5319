// The shell's window and web view against a fake web view (fake_web_view.hpp), run through
// the shell's real Run with the fake created where the runtime's environment would be.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "fake_web_view.hpp"
#include "base/windows_text.hpp"
#include "shell/bridge/page_scripts.hpp"
#include "shell/server/page_files/built_in_page_files.hpp"
#include "shell/server/page_server.hpp"
#include "shell/webview2/app.hpp"
#include "shell/webview2/script_sources.hpp"
#include "shell/webview2/wide_text.hpp"
#include "tests/support/log_capture.hpp"

namespace shell::webview2 {
namespace {

using webview2_fakes::Answer;
using webview2_fakes::FakeEnvironment;

const desktop::WindowSettings kSettings{
    .title = "tallowin", .width = 1050, .height = 550, .background = {27, 38, 54, 1}};

// A bound object that notes the thread each call ran on.
struct Greeter {
  std::atomic<DWORD> thread{0};
  std::string Greet(std::string name) {
    thread = GetCurrentThreadId();
    return "hello " + name;
  }
};

// Dispatches the thread's messages until `done` holds or `timeout` passes.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

std::string HeaderValue(const Answer& answer, const std::string& name) {
  const std::string lines = "\r\n" + base::Utf8Of(answer.headers) + "\r\n";
  const std::string key = "\r\n" + name + ": ";
  const size_t at = lines.find(key);
  if (at == std::string::npos) return "<none>";
  const size_t start = at + key.size();
  return lines.substr(start, lines.find("\r\n", start) - start);
}

class WebViewWindow : public ::testing::Test {
 protected:
  WebViewWindow() { *environment_.Put() = new FakeEnvironment; }

  bridge::BindingTable Table() {
    bridge::BindingTable table;
    table.Bind("test", "Greeter", greeter_).Method("Greet", &Greeter::Greet);
    return table;
  }

  // Runs the shell on the fake web view; `steps` run on the window's thread once the window
  // exists (hidden), then the window is closed as its close button would.
  base::Status RunSteps(const std::function<void(HWND)>& steps) {
    RunHooks hooks;
    hooks.runtime = RuntimeSystem{
        .installedVersion = [] { return desktop::InstalledRuntime{.version = "120.0.0.0"}; },
        .atLeast = [](const std::string&, const std::string&) { return true; },
        .messageBox = [](const std::wstring&, const std::wstring&, UINT) { return IDCANCEL; },
        .verifySignature = nullptr,
    };
    hooks.environment = environment_->Factory();
    hooks.created = [&](HWND window) {
      window_ = window;
      steps(window);
      PostMessageW(window, WM_CLOSE, 0, 0);
    };
    return shell::webview2::Run(kSettings, [this] { return Table(); }, hooks);
  }

  webview2_fakes::FakeWebView& View() { return *environment_->webView.get(); }

  Greeter greeter_;
  ComPtr<FakeEnvironment> environment_;
  HWND window_ = nullptr;
};

TEST_F(WebViewWindow, HandsOverTheProfileFolderSettingsAndThePageRoot) {
  SetEnvironmentVariableW(L"AppData", L"C:\\users\\Zo\u00eb\\AppData\\Roaming");
  RECT client{};
  ASSERT_TRUE(RunSteps([&](HWND window) { GetClientRect(window, &client); }));
  wchar_t path[MAX_PATH];
  const std::wstring exe(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  EXPECT_EQ(environment_->profileFolders,
            std::vector<std::wstring>{L"C:\\users\\Zo\u00eb\\AppData\\Roaming\\" +
                                      exe.substr(exe.find_last_of(L"\\/") + 1)});
  EXPECT_EQ(environment_->parent, window_);
  EXPECT_EQ(View().navigations, std::vector<std::wstring>{L"http://tallowin.invalid/"});
  EXPECT_FALSE(View().settings->contextMenus);
  EXPECT_FALSE(View().settings->devTools);
  EXPECT_FALSE(View().settings->statusBar);
  EXPECT_EQ(environment_->controller->bounds.right, client.right);
  EXPECT_EQ(environment_->controller->bounds.bottom, client.bottom);
  // Closing the window lets go of the web view: handlers removed, controller closed.
  EXPECT_EQ(View().removedHandlers, 5);
  EXPECT_TRUE(environment_->controller->closed);
}

TEST_F(WebViewWindow, RegistersTheResourceFilterForThePageOrigin) {
  ASSERT_TRUE(RunSteps([](HWND) {}));
  const auto& filters = View().filters;
  EXPECT_NE(std::find(filters.begin(), filters.end(),
                      std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>{
                          L"http://tallowin.invalid/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL}),
            filters.end());
}

TEST_F(WebViewWindow, AnswersTheRootWithTheIndexTheGtkWindowGets) {
  Answer root, index;
  ASSERT_TRUE(RunSteps([&](HWND) {
    root = View().Request(L"http://tallowin.invalid/");
    index = View().Request(L"http://tallowin.invalid/index.html");
  }));
  // The GTK window's page server: the same files, its own messaging script.
  const server::PageServer gtkServer(server::BuiltInPageFiles(), bridge::WebKitMessagingScript(),
                                     bridge::RuntimeScript(Table().DescriptionJson()));
  const server::Response expected = gtkServer.Handle({.method = "GET", .path = "/", .headers = {}});
  for (const Answer* answer : {&root, &index}) {
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, expected.Body());
    EXPECT_EQ(HeaderValue(*answer, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(HeaderValue(*answer, "Content-Security-Policy"),
              server::PageServer::kContentSecurityPolicy);
  }
  EXPECT_NE(root.body.find("<head><script src=\"/__bridge/messaging.js\"></script>"
                           "<script src=\"/__bridge/runtime.js\"></script>"),
            std::string::npos);
}

TEST_F(WebViewWindow, ServesPageFilesWithTheirTypesAndTheWebView2MessagingScript) {
  const server::PageFile* script = nullptr;
  for (const server::PageFile& file : server::BuiltInPageFiles()) {
    const std::string_view path = file.path;
    if (path.starts_with("frontend/dist/assets/") && path.ends_with(".js")) script = &file;
  }
  ASSERT_NE(script, nullptr);
  const std::string url = "http://tallowin.invalid/" + std::string(script->path).substr(14);
  Answer whole, range, messaging, post, missing;
  ASSERT_TRUE(RunSteps([&](HWND) {
    whole = View().Request(base::Utf16Of(url));
    range = View().Request(base::Utf16Of(url), L"GET", {{L"Range", L"bytes=0-9"}});
    messaging = View().Request(L"http://tallowin.invalid/__bridge/messaging.js");
    post = View().Request(L"http://tallowin.invalid/", L"POST");
    missing = View().Request(L"http://tallowin.invalid/favicon.ico");
  }));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(HeaderValue(whole, "Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(whole.body, std::string_view(reinterpret_cast<const char*>(script->data), script->size));
  EXPECT_EQ(range.status, 206);
  EXPECT_EQ(range.body, whole.body.substr(0, 10));
  EXPECT_EQ(messaging.status, 200);
  EXPECT_EQ(messaging.body, scripts::WebView2Messaging());
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.body.empty());
}

TEST_F(WebViewWindow, RefusesEveryOtherOriginAndLogsEachTargetOnce) {
  test_support::LineCapture log(base::LogChannel::Tagged);
  std::vector<Answer> answers;
  ASSERT_TRUE(RunSteps([&](HWND) {
    for (const wchar_t* uri : {L"https://fonts.example.com/css?family=Roboto",
                               L"https://fonts.example.com/css?family=Roboto",
                               L"http://tallowin.invalid:8080/", L"https://tallowin.invalid/",
                               L"http://user@tallowin.invalid/"}) {
      answers.push_back(View().Request(uri));
    }
  }));
  for (const Answer& answer : answers) {
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.status, 403);
    EXPECT_TRUE(answer.body.empty());
  }
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{
                "ERR | refused a request outside the page origin: "
                "https://fonts.example.com/css?family=Roboto",
                "ERR | refused a request outside the page origin: http://tallowin.invalid:8080/",
                "ERR | refused a request outside the page origin: https://tallowin.invalid/",
                "ERR | refused a request outside the page origin: http://user@tallowin.invalid/"}));
}

TEST_F(WebViewWindow, AnswersABridgeCallOnTheWindowsThread) {
  std::vector<webview2_fakes::PostedMessage> posted;
  const DWORD windowThread = GetCurrentThreadId();
  ASSERT_TRUE(RunSteps([&](HWND) {
    View().DeliverMessage(L"https://elsewhere.example/",
                          LR"({"id":"1","method":"test.Greeter.Greet","params":["them"]})");
    View().DeliverMessage(L"http://tallowin.invalid/",
                          LR"({"id":"7","method":"test.Greeter.Greet","params":["Zo\u00eb"]})");
    EXPECT_TRUE(PumpUntil([&] { return !View().posted.empty(); }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));  // nothing else may arrive
    posted = View().posted;
  }));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].text, L"{\"id\":\"7\",\"result\":\"hello Zo\u00eb\",\"error\":\"\"}");
  EXPECT_EQ(posted[0].thread, windowThread);
  EXPECT_NE(greeter_.thread.load(), 0u);
  EXPECT_NE(greeter_.thread.load(), windowThread);  // the call itself ran on a worker
}

TEST_F(WebViewWindow, ShowsTheWindowOnlyOnTheFirstCompletedNavigation) {
  bool hiddenAtFirst = false, shownAfterFirst = false, hiddenAfterReload = false;
  ASSERT_TRUE(RunSteps([&](HWND window) {
    hiddenAtFirst = !IsWindowVisible(window);
    View().CompleteNavigation();
    shownAfterFirst = IsWindowVisible(window) && !IsIconic(window) && !IsZoomed(window);
    ShowWindow(window, SW_HIDE);
    View().CompleteNavigation();  // a reload
    hiddenAfterReload = !IsWindowVisible(window);
  }));
  EXPECT_TRUE(hiddenAtFirst);
  EXPECT_TRUE(shownAfterFirst);
  EXPECT_TRUE(hiddenAfterReload);
}

TEST_F(WebViewWindow, ClosingTheWindowEndsTheRunWithoutError) {
  bool shown = false;
  const base::Status status = RunSteps([&](HWND window) {
    View().CompleteNavigation();
    shown = IsWindowVisible(window);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(status) << status.message();
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(WebViewWindow, AWebViewThatCannotBeMadeEndsTheRunWithoutAWindow) {
  RunHooks hooks;
  hooks.runtime = RuntimeSystem{
      .installedVersion = [] { return desktop::InstalledRuntime{.version = "120.0.0.0"}; },
      .atLeast = [](const std::string&, const std::string&) { return true; },
      .messageBox = nullptr,
      .verifySignature = nullptr,
  };
  hooks.environment = [](const std::wstring&,
                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    return done->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
  };
  bool shown = false;
  hooks.shown = [&](HWND) { shown = true; };
  const base::Status status = shell::webview2::Run(kSettings, [this] { return Table(); }, hooks);
  EXPECT_FALSE(status);
  EXPECT_TRUE(status.message().starts_with("The WebView2 environment could not be created: "))
      << status.message();
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace shell::webview2
