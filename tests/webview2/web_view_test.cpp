// The shell's window and web view against a fake web view (fake_web_view.hpp), run through
// the shell's real Run with the fake created where the runtime's environment would be.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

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

// Shared by every run in these tests, in this process and in the child it starts. The sizes are
// the ones asked for; tests that compare bounds read the window's real client rectangle instead of
// assuming 1050 by 550.
const desktop::WindowSettings kSettings{
    .title = "tallowin", .width = 1050, .height = 550, .background = {27, 38, 54, 1}};

// A bound object that notes the thread each call ran on.
struct Greeter {
  // Atomic because a worker writes it while the test reads it from the window's thread. It stays 0
  // until the first call, so a test can tell "not called" from "called on some thread".
  std::atomic<DWORD> thread{0};
  // Takes the name by value and puts "hello " in front, so a reply shows that both the argument
  // and the result made the trip between page and object.
  std::string Greet(std::string name) {
    thread = GetCurrentThreadId();
    return "hello " + name;
  }
};

// Dispatches the thread's messages until `done` holds or `timeout` passes.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  // A steady clock, so that a change of the system time can neither stretch nor cut short the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    MSG message;
    // Empties the whole queue before `done` is asked again. The steps run inside a hook on the
    // window's thread, so while they wait nothing else dispatches that thread's messages.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Sleeps until a message arrives, but for 10 ms at the longest, so that a condition which
    // comes true without any message is still noticed soon.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  // Asks once more after the loop, so a condition that came true just as the time ran out counts
  // as met. `done` is therefore called at least twice and must bear repeating.
  return done();
}

// Notes the window's messages that the web view's calls are ordered against
// (WM_SHOWWINDOW, WM_NCDESTROY) in `calls`, by subclassing the window; one window at a time.
webview2_fakes::Calls* recordedCalls = nullptr;
// The procedure the window had before RecordMessages replaced it. RecordingProcedure passes every
// message on to it, so the shell's own handling still takes place.
WNDPROC recordedWindowsProcedure = nullptr;

// Writes the entry before passing the message on, so calls the shell makes on the web view in
// answer to a message stand after that message in the log. A web view call logged before
// WM_NCDESTROY was thus made while the window still existed.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW) {
    recordedCalls->push_back(wParam ? "WM_SHOWWINDOW(TRUE)" : "WM_SHOWWINDOW(FALSE)");
  }
  if (message == WM_NCDESTROY) recordedCalls->push_back("WM_NCDESTROY");
  // A procedure returned by SetWindowLongPtrW has to be called through CallWindowProcW, since the
  // value may be a handle and not a plain function address.
  return CallWindowProcW(recordedWindowsProcedure, window, message, wParam, lParam);
}

// Has to run on the window's own thread, between messages: the new procedure is in place a moment
// before the old one is stored. `calls` must outlive the window, because WM_NCDESTROY is written
// to it as the window goes.
void RecordMessages(HWND window, webview2_fakes::Calls& calls) {
  recordedCalls = &calls;
  recordedWindowsProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProcedure)));
}

// The calls in `calls` from `from` on that start with one of `prefixes`.
std::vector<std::string> CallsOf(const webview2_fakes::Calls& calls, size_t from,
                                 std::initializer_list<std::string_view> prefixes) {
  // Keeps the order of the log, which is what the ordering tests compare. Passing the log's size
  // from before an action as `from` leaves just the entries that action caused.
  std::vector<std::string> chosen;
  for (size_t at = from; at < calls.size(); ++at) {
    for (std::string_view prefix : prefixes) {
      if (std::string_view(calls[at]).starts_with(prefix)) {
        chosen.push_back(calls[at]);
        // Stops at the first prefix that fits, so an entry that fits two of them is still taken
        // once.
        break;
      }
    }
  }
  return chosen;
}

// Spells a rectangle as the fake logs it, so a test can look for the exact call: a client area of
// 1050 by 550 gives "put_Bounds(0,0,1050,550)".
std::string BoundsCall(const RECT& rect) {
  return "put_Bounds(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

std::string HeaderValue(const Answer& answer, const std::string& name) {
  // The line breaks put around the block let the first and last headers be found like the others.
  // As the key starts with a break too, a search for "Type" cannot match the end of
  // "Content-Type", and the value's closing break is there to be found.
  const std::string lines = "\r\n" + base::Utf8Of(answer.headers) + "\r\n";
  const std::string key = "\r\n" + name + ": ";
  const size_t at = lines.find(key);
  if (at == std::string::npos) return "<none>";
  const size_t start = at + key.size();
  return lines.substr(start, lines.find("\r\n", start) - start);
}

// Each test gets its own fake environment, bound object and call log. RunSteps runs the shell to
// its end on the test's own thread, and the fixture keeps the fake afterwards, so tests read
// navigations, settings and calls once the window is gone.
class WebViewWindow : public ::testing::Test {
 protected:
  // The fake exists before any run, so a test can change what it offers through View() before the
  // shell starts.
  WebViewWindow() { *environment_.Put() = new FakeEnvironment; }

  bridge::BindingTable Table() {
    bridge::BindingTable table;
    // The three names joined by dots are what a page calls: "test.Greeter.Greet". The table works
    // on the fixture's own greeter, which is why a test can read the thread from greeter_
    // afterwards.
    table.Bind("test", "Greeter", greeter_).Method("Greet", &Greeter::Greet);
    return table;
  }

  // Runs the shell on the fake web view; `steps` run on the window's thread once the window
  // exists (hidden), then the window is closed as its close button would. The window's
  // WM_SHOWWINDOW and WM_NCDESTROY go to the call log (RecordMessages).
  base::Status RunSteps(const std::function<void(HWND)>& steps, RunHooks hooks = {}) {
    // Replaces whatever the caller set for the runtime, and below for the environment and the
    // created hook. Of the hooks used here, `shown` and `firstShowLimit` pass through; a test that
    // needs its own version of the others calls Run itself.
    hooks.runtime = RuntimeSystem{
        .installedVersion = [] { return desktop::InstalledRuntime{.version = "120.0.0.0"}; },
        .atLeast = [](const std::string&, const std::string&) { return true; },
        .messageBox = [](const std::wstring&, const std::wstring&, UINT) { return IDCANCEL; },
        .verifySignature = nullptr,
    };
    hooks.environment = environment_->Factory();
    hooks.created = [&](HWND window) {
      window_ = window;
      // Comes before the steps, so that the first WM_SHOWWINDOW they cause is already in the log.
      RecordMessages(window, Calls());
      steps(window);
      // Posted and not sent: the hook returns to the shell first, and its message loop then takes
      // up the close as it would a real one.
      PostMessageW(window, WM_CLOSE, 0, 0);
    };
    // Blocks until the window is closed. References captured by the steps and hooks therefore stay
    // good for as long as the shell can use them.
    return shell::webview2::Run(kSettings, [this] { return Table(); }, hooks);
  }

  webview2_fakes::FakeWebView& View() { return *environment_->webView.get(); }
  webview2_fakes::Calls& Calls() { return *environment_->calls; }

  Greeter greeter_;
  ComPtr<FakeEnvironment> environment_;
  // Kept after the run as a bare value for comparison; by then the window it named has been
  // destroyed.
  HWND window_ = nullptr;
};

TEST_F(WebViewWindow, HandsOverTheProfileFolderSettingsAndThePageRoot) {
  // The folder's name has a letter outside ASCII, so the test also shows that the path reaches the
  // runtime unharmed as UTF-16.
  SetEnvironmentVariableW(L"AppData", L"C:\\users\\Zo\u00eb\\AppData\\Roaming");
  RECT client{};
  // The client area is read while the window exists; after the run there is nothing left to
  // measure.
  ASSERT_TRUE(RunSteps([&](HWND window) { GetClientRect(window, &client); }));
  wchar_t path[MAX_PATH];
  // GetModuleFileNameW fills `path` and returns its length before the string is built from the
  // two.
  const std::wstring exe(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  // The profile folder is AppData followed by the program's file name, extension included: for
  // C:\build\tests.exe it ends in "\tests.exe". Comparing with a list of one also shows that the
  // environment was asked for once.
  EXPECT_EQ(environment_->profileFolders,
            std::vector<std::wstring>{L"C:\\users\\Zo\u00eb\\AppData\\Roaming\\" +
                                      exe.substr(exe.find_last_of(L"\\/") + 1)});
  EXPECT_EQ(environment_->parent, window_);
  EXPECT_EQ(View().navigations, std::vector<std::wstring>{L"http://tallowin.invalid/"});
  EXPECT_FALSE(View().settings->contextMenus);
  EXPECT_FALSE(View().settings->devTools);
  EXPECT_FALSE(View().settings->statusBar);
  // The fake controller keeps the last bounds it was given, which must fill the window's client
  // area.
  EXPECT_EQ(environment_->controller->bounds.right, client.right);
  EXPECT_EQ(environment_->controller->bounds.bottom, client.bottom);
  // Closing the window lets go of the web view: handlers removed, controller closed.
  EXPECT_EQ(View().removedHandlers, 8);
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
    // Requests are made from within the steps, while the shell's handlers are still attached;
    // closing the window removes them.
    root = View().Request(L"http://tallowin.invalid/");
    index = View().Request(L"http://tallowin.invalid/index.html");
  }));
  // The GTK window's page server: the same files, its own messaging script.
  const server::PageServer gtkServer(server::BuiltInPageFiles(), bridge::WebKitMessagingScript(),
                                     bridge::RuntimeScript(Table().DescriptionJson()));
  // The two servers are given different messaging scripts, yet their index pages can be equal: the
  // page names the scripts by address and does not contain their text.
  const server::Response expected = gtkServer.Handle({.method = "GET", .path = "/", .headers = {}});
  for (const Answer* answer : {&root, &index}) {
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, expected.Body());
    EXPECT_EQ(HeaderValue(*answer, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(HeaderValue(*answer, "Content-Security-Policy"),
              server::PageServer::kContentSecurityPolicy);
  }
  // The order matters as well as the presence: the messaging script stands before the runtime
  // script, at the very start of the head, so both run before any script of the page itself.
  EXPECT_NE(root.body.find("<head><script src=\"/__bridge/messaging.js\"></script>"
                           "<script src=\"/__bridge/runtime.js\"></script>"),
            std::string::npos);
}

TEST_F(WebViewWindow, ServesPageFilesWithTheirTypesAndTheWebView2MessagingScript) {
  const server::PageFile* script = nullptr;
  // The script's file name is not fixed here but looked up among the built-in files. If several
  // fit, the last one is used.
  for (const server::PageFile& file : server::BuiltInPageFiles()) {
    const std::string_view path = file.path;
    if (path.starts_with("frontend/dist/assets/") && path.ends_with(".js")) script = &file;
  }
  ASSERT_NE(script, nullptr);
  // Cuts off "frontend/dist/", which is 14 characters long: "frontend/dist/assets/a.js" is asked
  // for as "/assets/a.js".
  const std::string url = "http://tallowin.invalid/" + std::string(script->path).substr(14);
  Answer whole, range, messaging, post, missing;
  ASSERT_TRUE(RunSteps([&](HWND) {
    whole = View().Request(base::Utf16Of(url));
    // Both ends of a byte range count, so 0-9 means ten bytes, which is what substr(0, 10) is
    // compared with below.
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
  // This is the script that differs from the GTK window's; the address is the same for both.
  EXPECT_EQ(messaging.body, scripts::WebView2Messaging());
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.body.empty());
}

TEST_F(WebViewWindow, RefusesEveryOtherOriginAndLogsEachTargetOnce) {
  // Has to exist before the run starts, so that the lines written during it are caught.
  test_support::LineCapture log(base::LogChannel::Tagged);
  std::vector<Answer> answers;
  ASSERT_TRUE(RunSteps([&](HWND) {
    // Each address misses the page's origin in a different way: another host, another port,
    // another scheme, or a user name before the host. The first is asked for twice to show that a
    // repeat is refused again but not logged again.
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
  // Five requests, four lines: the second request for the style sheet adds none.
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
  // Run works on the calling thread, so the test's thread is also the window's thread.
  const DWORD windowThread = GetCurrentThreadId();
  ASSERT_TRUE(RunSteps([&](HWND) {
    // The same call from a foreign origin, with an id of its own. If it were answered, a message
    // with id 1 would turn up among those posted.
    View().DeliverMessage(L"https://elsewhere.example/",
                          LR"({"id":"1","method":"test.Greeter.Greet","params":["them"]})");
    View().DeliverMessage(L"http://tallowin.invalid/",
                          LR"({"id":"7","method":"test.Greeter.Greet","params":["Zo\u00eb"]})");
    // The call runs on a worker but its answer is posted on the window's thread, so that thread
    // must go on dispatching messages for the answer to appear.
    EXPECT_TRUE(PumpUntil([&] { return !View().posted.empty(); }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));  // nothing else may arrive
    posted = View().posted;
  }));
  // One answer for two messages. Asserted and not just expected, because the next lines read
  // posted[0].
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
    // Hidden by hand, so that a second showing on the reload could be seen; a window already
    // visible would look the same either way.
    ShowWindow(window, SW_HIDE);
    View().CompleteNavigation();  // a reload
    hiddenAfterReload = !IsWindowVisible(window);
  }));
  EXPECT_TRUE(hiddenAtFirst);
  EXPECT_TRUE(shownAfterFirst);
  EXPECT_TRUE(hiddenAfterReload);
}

// The page's document starting to load shows the window, in the page's background colour;
// the navigation completing later shows nothing again.
TEST_F(WebViewWindow, ShowsTheWindowOnceThePagesDocumentStartsToLoad) {
  RunHooks hooks;
  int timesShown = 0;
  hooks.shown = [&](HWND) { ++timesShown; };
  bool hiddenAtFirst = false, shownOnContent = false;
  int shownBeforeCompleted = 0;
  std::vector<std::string> showCalls;
  ASSERT_TRUE(RunSteps(
      [&](HWND window) {
        hiddenAtFirst = !IsWindowVisible(window);
        View().LoadContent();
        shownOnContent = IsWindowVisible(window) && !IsIconic(window);
        // Counted before the navigation completes, to show that the content starting to load was
        // enough by itself. The total after the run must still be 1.
        shownBeforeCompleted = timesShown;
        View().CompleteNavigation();
        View().LoadContent();  // a reload
        showCalls = CallsOf(Calls(), 0, {"WM_SHOWWINDOW", "put_IsVisible"});
      },
      hooks));
  EXPECT_TRUE(hiddenAtFirst);
  EXPECT_TRUE(shownOnContent);
  EXPECT_EQ(shownBeforeCompleted, 1);
  EXPECT_EQ(timesShown, 1);
  // Taken from the whole log, so the list also shows that neither the completed navigation nor the
  // reload added a second round of showing.
  EXPECT_EQ(showCalls, (std::vector<std::string>{"WM_SHOWWINDOW(TRUE)", "put_IsVisible(FALSE)",
                                                 "put_IsVisible(TRUE)"}));
}

TEST_F(WebViewWindow, ClosingTheWindowEndsTheRunWithoutError) {
  bool shown = false;
  const base::Status status = RunSteps([&](HWND window) {
    View().CompleteNavigation();
    shown = IsWindowVisible(window);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(status) << status.message();
  // Run returns after the window has been destroyed, not merely hidden.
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
  // Reports the failure at once, from inside the call that asks for the environment, so the shell
  // must cope with its handler running before that call returns.
  hooks.environment = [](const std::wstring&, ICoreWebView2EnvironmentOptions*,
                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    return done->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
  };
  bool shown = false;
  hooks.shown = [&](HWND) { shown = true; };
  // Calls Run directly, because RunSteps would put the working fake in place of this failing
  // environment.
  const base::Status status = shell::webview2::Run(kSettings, [this] { return Table(); }, hooks);
  EXPECT_FALSE(status);
  // Just the start is compared; what follows the colon describes the error code and is left open.
  EXPECT_TRUE(status.message().starts_with("The WebView2 environment could not be created: "))
      << status.message();
  EXPECT_FALSE(shown);
}


TEST_F(WebViewWindow, OnFirstShowHidesAndShowsTheWebViewAndGivesItItsBoundsAgain) {
  std::vector<std::string> beforeNavigation, afterShow, afterReload;
  RECT client{};
  ASSERT_TRUE(RunSteps([&](HWND window) {
    beforeNavigation = CallsOf(Calls(), 0, {"WM_SHOWWINDOW", "put_IsVisible"});
    // The log's size serves as a mark: entries from here on were caused by the navigation that
    // follows.
    const size_t from = Calls().size();
    View().CompleteNavigation();
    GetClientRect(window, &client);
    afterShow = CallsOf(Calls(), from, {"WM_SHOWWINDOW", "put_IsVisible", "put_Bounds"});
    const size_t reloaded = Calls().size();
    View().CompleteNavigation();  // a reload
    afterReload = CallsOf(Calls(), reloaded, {"WM_SHOWWINDOW", "put_IsVisible", "put_Bounds"});
  }));
  EXPECT_EQ(beforeNavigation, std::vector<std::string>{});
  // Guards the comparison of bounds: with an empty client area, matching bounds would prove
  // little.
  ASSERT_GT(client.right, 0);
  // The window is shown first; the web view is then hidden, shown and sized, in that order.
  // (Showing the window may size the web view on its own way; the last three calls are ours.)
  ASSERT_GE(afterShow.size(), 4u);
  EXPECT_EQ(afterShow.front(), "WM_SHOWWINDOW(TRUE)");
  EXPECT_EQ(std::vector<std::string>(afterShow.end() - 3, afterShow.end()),
            (std::vector<std::string>{"put_IsVisible(FALSE)", "put_IsVisible(TRUE)", BoundsCall(client)}));
  // The last three entries already contain one hiding, so a count of 1 means there was none before
  // them.
  EXPECT_EQ(std::count(afterShow.begin(), afterShow.end(), "put_IsVisible(FALSE)"), 1);
  EXPECT_EQ(afterReload, std::vector<std::string>{});
}

TEST_F(WebViewWindow, ShowsTheWindowAfterTheTimeLimitWhenNoNavigationCompletes) {
  test_support::LineCapture log(base::LogChannel::Tagged);
  RunHooks hooks;
  // Short, to keep the test quick, while PumpUntil below allows its usual 10 seconds for the
  // window to appear.
  hooks.firstShowLimit = std::chrono::milliseconds(300);
  int timesShown = 0;
  hooks.shown = [&](HWND) { ++timesShown; };
  bool hiddenAtFirst = false, shownInTime = false;
  std::vector<std::string> showCalls;
  ASSERT_TRUE(RunSteps(
      [&](HWND window) {
        hiddenAtFirst = !IsWindowVisible(window);
        shownInTime = PumpUntil([&] { return IsWindowVisible(window) != FALSE; });
        View().CompleteNavigation();  // late: shows nothing again
        showCalls = CallsOf(Calls(), 0, {"WM_SHOWWINDOW", "put_IsVisible"});
      },
      hooks));
  EXPECT_TRUE(hiddenAtFirst);
  EXPECT_TRUE(shownInTime);
  EXPECT_EQ(timesShown, 1);
  EXPECT_EQ(showCalls, (std::vector<std::string>{"WM_SHOWWINDOW(TRUE)", "put_IsVisible(FALSE)",
                                                 "put_IsVisible(TRUE)"}));
  // The limit appears in the message in the unit that suits it: 300 milliseconds here as "300 ms",
  // and one second in the next test as "1 s".
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "ERR | no navigation completed within 300 ms; the window is shown "
                             "without the page"});
}

TEST_F(WebViewWindow, ShowsTheWindowAfterTheTimeLimitWhenNoWebViewIsEverMade) {
  test_support::LineCapture log(base::LogChannel::Tagged);
  RunHooks hooks;
  hooks.runtime = RuntimeSystem{
      .installedVersion = [] { return desktop::InstalledRuntime{.version = "120.0.0.0"}; },
      .atLeast = [](const std::string&, const std::string&) { return true; },
      .messageBox = nullptr,
      .verifySignature = nullptr,
  };
  // The environment is asked for and never comes.
  hooks.environment = [](const std::wstring&, ICoreWebView2EnvironmentOptions*,
                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
    // Reports that the request was accepted but does not call the handler, so the shell is left
    // waiting with a window and no web view.
    return S_OK;
  };
  hooks.firstShowLimit = std::chrono::seconds(1);
  bool shown = false;
  hooks.created = [&](HWND window) {
    shown = PumpUntil([&] { return IsWindowVisible(window) != FALSE; });
    // Run is called without RunSteps here, so the hook has to ask for the close itself; otherwise
    // the run would not end.
    PostMessageW(window, WM_CLOSE, 0, 0);
  };
  EXPECT_TRUE(shell::webview2::Run(kSettings, [this] { return Table(); }, hooks));
  EXPECT_TRUE(shown);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "ERR | no navigation completed within 1 s; the window is shown "
                             "without the page"});
}

TEST_F(WebViewWindow, MovesTheFocusToThePageOnFirstShowActivationAndFocusOnly) {
  std::vector<std::string> hidden, firstShow;
  // One message sent to the window, and whether the page should be given the focus in answer. The
  // deactivation is tried before and after the others, so it is also checked once the page has
  // been focused again.
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    bool focuses;
  } cases[] = {{"deactivation", WM_ACTIVATE, WA_INACTIVE, false},
               {"activation", WM_ACTIVATE, WA_ACTIVE, true},
               {"activation by a click", WM_ACTIVATE, WA_CLICKACTIVE, true},
               {"the keyboard focus", WM_SETFOCUS, 0, true},
               {"a deactivation again", WM_ACTIVATE, WA_INACTIVE, false}};
  std::vector<std::vector<std::string>> focusCalls;
  ASSERT_TRUE(RunSteps([&](HWND window) {
    hidden = CallsOf(Calls(), 0, {"MoveFocus"});
    size_t from = Calls().size();
    View().CompleteNavigation();
    firstShow = CallsOf(Calls(), from, {"put_Bounds", "MoveFocus"});
    for (const Case& c : cases) {
      from = Calls().size();
      // SendMessageW returns after the window has handled the message, so the calls it caused are
      // in the log by the next line.
      SendMessageW(window, c.message, c.wParam, 0);
      focusCalls.push_back(CallsOf(Calls(), from, {"MoveFocus"}));
    }
  }));
  EXPECT_EQ(hidden, std::vector<std::string>{});
  // The page has the focus once the window is shown, after the web view's new bounds.
  ASSERT_FALSE(firstShow.empty());
  EXPECT_EQ(firstShow.back(), "MoveFocus(PROGRAMMATIC)");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<std::string>& calls = focusCalls[i];
    if (cases[i].focuses) {
      EXPECT_FALSE(calls.empty()) << cases[i].what;
      // The number of calls is left open, since Windows may follow an activation with WM_SETFOCUS,
      // which moves the focus again. Equal counts mean that each call had the expected reason.
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "MoveFocus(PROGRAMMATIC)"),
                static_cast<long>(calls.size()))
          << cases[i].what;
    } else {
      EXPECT_EQ(calls, std::vector<std::string>{}) << cases[i].what;
    }
  }
}

TEST_F(WebViewWindow, TellsTheWebViewOfEveryWindowMove) {
  std::vector<std::string> moved, moving, resizedInPlace;
  RECT before{}, after{};
  ASSERT_TRUE(RunSteps([&](HWND window) {
    View().CompleteNavigation();
    GetWindowRect(window, &before);
    size_t from = Calls().size();
    // SWP_NOSIZE makes Windows ignore the two zeros for the size, so this is purely a move.
    SetWindowPos(window, nullptr, before.left + 40, before.top + 30, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(window, &after);
    moved = CallsOf(Calls(), from, {"NotifyParentWindowPositionChanged"});
    from = Calls().size();
    RECT dragged = after;
    OffsetRect(&dragged, 10, 0);
    // WM_MOVING tells the window where a drag is about to put it; sending it does not move the
    // window. Exactly one notice is thus expected here, whereas the real move above may cause more
    // than one.
    SendMessageW(window, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&dragged));
    moving = CallsOf(Calls(), from, {"NotifyParentWindowPositionChanged"});
  }));
  EXPECT_EQ(after.left, before.left + 40);
  EXPECT_EQ(after.top, before.top + 30);
  EXPECT_FALSE(moved.empty()) << "WM_MOVE";
  EXPECT_EQ(moving, std::vector<std::string>{"NotifyParentWindowPositionChanged"}) << "WM_MOVING";
}

TEST_F(WebViewWindow, ClosesTheWebViewWhileTheWindowStillExists) {
  ASSERT_TRUE(RunSteps([&](HWND) { View().CompleteNavigation(); }));
  // Read after the run: the log belongs to the fake, which outlives the window, so it holds the
  // window's last message too.
  const std::vector<std::string> closing =
      CallsOf(Calls(), 0, {"remove_", "Close", "WM_NCDESTROY"});
  // Every handler removed, then the controller closed, then the window's last message.
  ASSERT_EQ(closing.size(), 10u) << ::testing::PrintToString(closing);
  // The order among the handlers is left open; what counts is that all eight are removed before
  // the controller is closed. Eight removals, Close and WM_NCDESTROY make the ten entries.
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(closing[i].starts_with("remove_")) << closing[i];
  EXPECT_EQ(closing[8], "Close");
  EXPECT_EQ(closing[9], "WM_NCDESTROY");
  EXPECT_NE(std::find(closing.begin(), closing.end(), "remove_ProcessFailed"), closing.end());
  EXPECT_NE(std::find(closing.begin(), closing.end(), "remove_ContentLoading"), closing.end());
  EXPECT_NE(std::find(closing.begin(), closing.end(), "remove_DownloadStarting"), closing.end());
}

TEST_F(WebViewWindow, ClosesTheWebViewWhenTheWindowIsDestroyedWithoutWM_CLOSE) {
  // The window is gone when RunSteps posts its WM_CLOSE, so the web view has to be closed by the
  // destruction itself. The exact list also shows that it is closed once.
  ASSERT_TRUE(RunSteps([&](HWND window) { DestroyWindow(window); }));
  EXPECT_EQ(CallsOf(Calls(), 0, {"Close", "WM_NCDESTROY"}),
            (std::vector<std::string>{"Close", "WM_NCDESTROY"}));
}

TEST_F(WebViewWindow, TreatsThePageOriginAsSecureForThisWebViewAlone) {
  ASSERT_TRUE(RunSteps([](HWND) {}));
  ASSERT_EQ(environment_->options.size(), 1u);
  const FakeEnvironment::Options& options = environment_->options[0];
  // The whole argument string is compared, so no other browser switch may slip in. The origin is
  // written without a slash at its end, unlike the address navigated to.
  EXPECT_EQ(options.browserArguments,
            L"--unsafely-treat-insecure-origin-as-secure=http://tallowin.invalid");
  // Otherwise as the loader assumes without options: the user's language, and the runtime
  // version the SDK targets.
  EXPECT_EQ(options.language, L"<null>");
  // Checks the form alone, four numbers parted by dots as in 120.0.2210.55, so that moving to
  // another SDK does not break the test.
  EXPECT_TRUE(std::regex_match(options.targetVersion, std::wregex(LR"(\d+\.\d+\.\d+\.\d+)")))
      << base::Utf8Of(options.targetVersion);
}

TEST_F(WebViewWindow, LeavesDownloadsToTheRuntimeTellsThePageWhereEachWentAndLogsAnInterruptedOne) {
  test_support::LineCapture log(base::LogChannel::Tagged);
  ComPtr<webview2_fakes::FakeDownload> blocked, saved, cancelled;
  std::vector<std::string> linesWhileRunning;
  size_t postedWhileRunning = 0;
  bool watchedWhileRunning = false;
  ASSERT_TRUE(RunSteps([&](HWND) {
    View().CompleteNavigation();
    // Each download has its own address, which the page uses to match a report to the save it
    // started. The three go on to end in different ways: blocked, completed and cancelled.
    blocked = View().StartDownload(L"C:\\users\\Zo\u00eb\\Downloads\\tallowin.ics", L"blob:http://tallowin.invalid/a");
    saved = View().StartDownload(L"C:\\users\\Zo\u00eb\\Downloads\\debts (1).csv", L"blob:http://tallowin.invalid/b");
    cancelled = View().StartDownload(L"C:\\users\\Zo\u00eb\\Downloads\\debt-plan.csv", L"blob:http://tallowin.invalid/c");
    // Without a handler there is no download to work on. Leaving here avoids using an empty
    // pointer, and the assertion after the run reports the cause.
    if (!blocked || !saved || !cancelled) return;
    // A change of state that is not an end must cause neither a log line nor a message to the
    // page; both are recorded below before any download ends.
    for (auto* download : {blocked.get(), saved.get(), cancelled.get()}) {
      download->Change(COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS);
    }
    watchedWhileRunning = blocked->Watched() && saved->Watched() && cancelled->Watched();
    linesWhileRunning = log.Lines();
    postedWhileRunning = View().posted.size();
    blocked->Change(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_BLOCKED_BY_POLICY);
    saved->Change(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    cancelled->Change(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                      COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
  }));
  ASSERT_TRUE(blocked && saved && cancelled) << "no DownloadStarting handler";
  for (const auto* download : {blocked.get(), saved.get(), cancelled.get()}) {
    EXPECT_FALSE(download->cancelled);
    EXPECT_FALSE(download->handled);  // the runtime's own flyout shows it
    // The shell lets go of a download's events once it has completed or been interrupted,
    // whichever way it ended.
    EXPECT_FALSE(download->Watched());  // not after it has ended
  }
  EXPECT_TRUE(watchedWhileRunning);
  EXPECT_EQ(linesWhileRunning, std::vector<std::string>{});
  EXPECT_EQ(postedWhileRunning, 0u);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "ERR | a download was interrupted (blocked by policy): "
                             "C:\\users\\Zo\u00eb\\Downloads\\tallowin.ics",
                             "ERR | a download was interrupted (cancelled by the user): "
                             "C:\\users\\Zo\u00eb\\Downloads\\debt-plan.csv"}));
  // The page's messaging script hands these to the page's own receiver of reports.
  std::vector<std::wstring> posted;
  for (const auto& message : View().posted) posted.push_back(message.text);
  // A cancelled download is logged, but the page gets no reason for it. For the saved one the path
  // is split at its last backslash into folder and file. That string is not raw because the
  // expected text holds the letter itself, so each backslash, doubled by JSON, is written as four.
  EXPECT_EQ(posted, (std::vector<std::wstring>{
                        LR"({"save":{"address":"blob:http://tallowin.invalid/a","outcome":"failed","reason":"blocked by policy"}})",
                        L"{\"save\":{\"address\":\"blob:http://tallowin.invalid/b\",\"outcome\":\"saved\",\"file\":\"debts (1).csv\",\"folder\":\"C:\\\\users\\\\Zo\u00eb\\\\Downloads\"}}",
                        LR"({"save":{"address":"blob:http://tallowin.invalid/c","outcome":"cancelled"}})"}));
}

TEST_F(WebViewWindow, RunsWithoutWatchingDownloadsWhereTheRuntimeCannotTellOfThem) {
  // Must be set before the run, while the shell has yet to ask the web view what it supports.
  View().offersVersion4 = false;
  bool shown = false;
  ASSERT_TRUE(RunSteps([&](HWND window) {
    View().CompleteNavigation();
    shown = IsWindowVisible(window);
    EXPECT_FALSE(View().StartDownload(L"C:\\debts.csv"));
  }));
  EXPECT_TRUE(shown);
  // One fewer than the eight of a full run: the handler for downloads was not added, so there is
  // none to remove.
  EXPECT_EQ(View().removedHandlers, 7);
}

TEST_F(WebViewWindow, ReloadsThePageWhenItsRendererFails) {
  struct Case {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    // Empty when the failure comes without a reason. The message then says the renderer "ended"
    // instead of naming how.
    std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;
    const char* logged;  // nothing when the page is left alone
  } cases[] = {
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       "ERR | the page's renderer crashed; reloading the page"},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, std::nullopt,
       "ERR | the page's renderer ended; reloading the page"},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE,
       "ERR | the page's renderer stopped responding; reloading the page"},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, nullptr},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, nullptr},
  };
  // Each case gets a new fake, so reloads and handlers from one cannot be counted in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged ? c.logged : "left alone");
    *environment_.Put() = new FakeEnvironment;
    test_support::LineCapture log(base::LogChannel::Tagged);
    std::vector<std::string> reloads;
    ASSERT_TRUE(RunSteps([&](HWND) {
      View().FailProcess(c.kind, c.reason);
      reloads = CallsOf(Calls(), 0, {"Reload"});
    }));  // and the window goes on until it is closed
    // One reload for a failed renderer and none for the GPU or utility process, whose end also
    // leaves the log empty.
    EXPECT_EQ(reloads, c.logged ? std::vector<std::string>{"Reload"} : std::vector<std::string>{});
    EXPECT_EQ(log.Lines(), c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
  }
}

// The child's part of the browser-process test: the shell on the fake web view, whose browser
// process ends (before or after the first navigation). The error box is printed as
// "box: CAPTION|TEXT|STYLE|visible" or "...|hidden" (the owner window's state) and OK is
// pressed; the process should then end with status 1 and never come back here.
int StopTheBrowser(bool navigated) {
  ComPtr<FakeEnvironment> environment;
  *environment.Put() = new FakeEnvironment;
  RunHooks hooks;
  hooks.runtime = RuntimeSystem{
      .installedVersion = [] { return desktop::InstalledRuntime{.version = "120.0.0.0"}; },
      .atLeast = [](const std::string&, const std::string&) { return true; },
      .messageBox = nullptr,
      .verifySignature = nullptr,
  };
  hooks.environment = environment->Factory();
  hooks.messageBox = [](HWND owner, const std::wstring& caption, const std::wstring& text,
                        UINT style) {
    // The style is printed in hexadecimal. The owner's visibility is read while the box would be
    // open, so the test can tell whether the user would see a window behind it.
    std::printf("box: %s|%s|0x%x|%s\n", base::Utf8Of(caption).c_str(), base::Utf8Of(text).c_str(),
                style, owner && IsWindowVisible(owner) ? "visible" : "hidden");
    // Standard output is a pipe in the child and so is buffered. Flushing puts this line in its
    // place among what the log writes, and keeps it if the process ends abruptly.
    std::fflush(stdout);
    return IDOK;
  };
  // No close is posted here: the failure of the browser process is the one thing that should end
  // the run.
  hooks.created = [&](HWND) {
    if (navigated) environment->webView->CompleteNavigation();
    environment->webView->FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                                      navigated ? std::optional(COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED)
                                                : std::nullopt);
  };
  Greeter greeter;
  const base::Status status = shell::webview2::Run(
      kSettings,
      [&] {
        bridge::BindingTable table;
        table.Bind("test", "Greeter", greeter).Method("Greet", &Greeter::Greet);
        return table;
      },
      hooks);
  // Reached if the shell returns instead of ending the process. The extra line and the status 0
  // then both fail the parent's test.
  std::printf("the run returned: %s\n", status ? "ok" : status.message().c_str());
  return 0;
}

struct ChildRun {
  DWORD status = 0;
  std::string output;  // standard output and standard error
};

// Runs this program with `arguments`, its standard output and error caught.
ChildRun RunChild(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Makes both pipe handles inheritable, which the child needs for its end; the next call but two
  // takes the reading end out again.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  CreatePipe(&read, &write, &inherit, 0);
  // The reading end stays with the parent. The child has no use for it and should not hold it
  // open.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  // The path is quoted because it may contain spaces. The string is not const because
  // CreateProcessW may write into the buffer it is given.
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  ChildRun run;
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    CloseHandle(read);
    CloseHandle(write);
    // 4294967295, which cannot be taken for the status 1 that the test expects.
    run.status = ~0u;
    run.output = "cannot start";
    return run;
  }
  // The parent must give up its copy of the writing end. Otherwise the pipe would stay open after
  // the child ended and the reading loop below would wait for ever.
  CloseHandle(write);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  // Waits after reading to the end, not before: a child that filled the pipe with nobody reading
  // would block and never finish.
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &run.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read);
  // The child's text streams write "\r\n" for each line end, while the expected texts use "\n".
  run.output.erase(std::remove(run.output.begin(), run.output.end(), '\r'), run.output.end());
  return run;
}

// Runs this same program as a child, since the shell is to end the whole process, which would take
// the other tests with it. The full output is compared, so the log line must come before the box
// and nothing may follow. The style 0x10 is MB_ICONERROR with a plain OK button.
TEST(WebViewBrowserProcess, ItsEndIsShownInAnErrorBoxAndEndsTheProgramWithStatusOne) {
  struct Case {
    const wchar_t* arguments;
    const char* expected;
  } cases[] = {
      // Before the first navigation: the window is shown for the box.
      {L"--stop-the-browser before-navigation",
       "FAT | the web view stopped: the browser process ended\n"
       "box: Error|The web view stopped: the browser process ended. Tallowin will close.|0x10|visible\n"},
      {L"--stop-the-browser after-navigation",
       "FAT | the web view stopped: the browser process crashed\n"
       "box: Error|The web view stopped: the browser process crashed. Tallowin will close.|0x10|visible\n"},
  };
  for (const Case& c : cases) {
    const ChildRun run = RunChild(c.arguments);
    EXPECT_EQ(run.status, 1u) << base::Utf8Of(c.arguments);
    EXPECT_EQ(run.output, c.expected) << base::Utf8Of(c.arguments);
  }
}
}  // namespace
}  // namespace shell::webview2

int main(int argc, char** argv) {
  // Looked at before GoogleTest gets the arguments, so a child started by RunChild plays its part
  // and runs no tests. Any second argument other than "after-navigation" counts as before it.
  if (argc == 3 && std::strcmp(argv[1], "--stop-the-browser") == 0) {
    return shell::webview2::StopTheBrowser(std::strcmp(argv[2], "after-navigation") == 0);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
