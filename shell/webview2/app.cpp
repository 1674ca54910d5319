/*
 * Runs the Windows shell from start-up to the end of its message loop. Run goes through the steps
 * that can fail before there is a window (DPI awareness, COM, the loader, the runtime check, the
 * bound objects) and returns the first failure. RunWindow then ties a hidden window to a web view
 * host through callbacks, starts the web view and pumps messages. The page's arrival, the time
 * limit and a stopped browser process lead to the same show step, which acts once. A start failure
 * destroys the window, which ends the loop, and comes back as the returned status.
 */
#include "shell/webview2/app.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "base/tagged_log.hpp"
#include "base/windows_text.hpp"
#include "shell/bridge/bridge.hpp"
#include "shell/server/page_files/built_in_page_files.hpp"
#include "shell/server/page_server.hpp"
#include "shell/webview2/dpi.hpp"
#include "shell/webview2/loader.hpp"
#include "shell/webview2/main_window.hpp"
#include "shell/webview2/script_sources.hpp"
#include "shell/webview2/wide_text.hpp"
#include "shell/webview2/window_executor.hpp"

namespace shell::webview2 {
namespace {

using base::Status;

// The window a console interrupt closes; null while there is none.
std::atomic<HWND> interruptTarget{nullptr};

// The system calls this on a thread of its own, so it posts WM_CLOSE instead of touching the
// window; the window's thread then closes it as its close button would. TRUE marks the event as
// handled, which keeps the default handler from ending the process on Ctrl+C.
BOOL WINAPI OnConsoleControl(DWORD) {
  std::fputs("\nCtrl+C detected. Shutting down...\n", stderr);
  std::fflush(stderr);
  if (HWND window = interruptTarget.load()) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Watches for console interrupts while it lives (only a process with a console gets them).
class InterruptWatch {
 public:
  explicit InterruptWatch(HWND window) {
    // The target is set before the handler is registered, so an interrupt that reaches the handler
    // finds a window to close; the destructor undoes the two in reverse.
    interruptTarget = window;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  }
  ~InterruptWatch() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    interruptTarget = nullptr;
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
};

// The web view needs a single-threaded apartment on the window's thread.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    // S_FALSE (COM was already started on this thread) counts as success and needs its own
    // CoUninitialize; a failed start must not be balanced.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

std::wstring EnvironmentValue(const wchar_t* name) {
  // With no buffer the call returns the size including the terminating null, or 0 for an unset
  // variable. For "abc" that is 4; the second call returns 3, the length without the null, and the
  // resize cuts the string to it.
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::wstring ExecutableFileName() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path, length);
  // In "C:\Apps\tool.exe" the last separator is at index 7, so the name starts at 8: "tool.exe".
  const size_t slash = file.find_last_of(L"\\/");
  return slash == std::wstring::npos ? file : file.substr(slash + 1);
}

// The runtime check's system: the loader's version query and comparison unless a test gives
// its own.
Status CheckWebView2Runtime(const RunHooks& hooks, const Loader* loader) {
  // The loader may be null only when hooks.runtime is set, since the functions that use it are
  // installed only without that hook. They keep the bare pointer, so the loader must outlive the
  // check.
  RuntimeSystem system = hooks.runtime ? *hooks.runtime : RealRuntimeSystem();
  if (!hooks.runtime) {
    system.installedVersion = [loader] { return loader->InstalledVersion(); };
    system.atLeast = [loader](const std::string& version, const std::string& minimum) {
      return loader->AtLeast(version, minimum);
    };
  }
  WindowsRuntimePlatform platform(std::move(system));
  return desktop::CheckRuntime(platform, desktop::WebView2Product());
}

// "15 s", or "250 ms" for a limit of no whole seconds.
std::string DurationText(std::chrono::milliseconds duration) {
  // 15000 gives "15 s", while 1500 is no multiple of 1000 and gives "1500 ms".
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

// The web view's browser process has ended, so nothing of the page works any more: the user
// is told, and the process ends with status 1.
[[noreturn]] void EndAfterBrowserStopped(HWND window, const std::string& why,
                                         const RunHooks& hooks) {
  base::tagged_log::Write(base::tagged_log::Level::Fatal, "the web view stopped: " + why);
  const std::wstring text = base::Utf16Of("The web view stopped: " + why + ". Tallowin will close.");
  constexpr UINT kStyle = MB_OK | MB_ICONERROR;
  if (hooks.messageBox) {
    hooks.messageBox(window, L"Error", text, kStyle);
  } else {
    MessageBoxW(window, text.c_str(), L"Error", kStyle);
  }
  // std::exit does not unwind the stack, so the destructors of RunWindow's and Run's locals do not
  // run.
  std::exit(1);
}

Status RunWindow(const desktop::WindowSettings& settings, const server::PageServer& server,
                 bridge::Bridge& bridge, const EnvironmentFactory& environment,
                 const RunHooks& hooks) {
  MainWindow window(settings, hooks.titleBar ? *hooks.titleBar : RealTitleBarSystem());
  if (!window.Created()) return window.Created();
  // Only the first reason is kept. A failure destroys the window, and the loop's end turns the
  // text into the returned status.
  std::string startFailure;
  bool shown = false;
  std::function<void()> showFirst;  // shows the window, once
  // The callbacks hold showFirst by reference while it is still empty. It can be filled only once
  // the view exists, because it calls view.Shown(); nothing calls it before view.Start below.
  WebViewHost view(window.Handle(), settings.background, server, bridge,
                   {.firstPageArriving = [&] { showFirst(); },
                    .failed =
                        [&](const std::string& why) {
                          if (startFailure.empty()) startFailure = why;
                          if (window.Handle()) DestroyWindow(window.Handle());
                        },
                    .browserStopped =
                        [&](const std::string& why) {
                          // Shown first, so that the error box has a visible owner even when the
                          // browser process ends before the page arrives.
                          showFirst();
                          EndAfterBrowserStopped(window.Handle(), why, hooks);
                        }});
  showFirst = [&] {
    if (shown || !window.Handle()) return;
    shown = true;
    window.Show();
    view.Shown();
    if (hooks.shown) hooks.shown(window.Handle());
  };
  window.OnResize([&view](const RECT& client) { view.Resize(client); });
  window.OnFocus([&view] { view.Focus(); });
  window.OnMove([&view] { view.Moved(); });
  window.OnDestroy([&view] { view.Close(); });
  // A page that never loads must not leave the program running unseen.
  const std::chrono::milliseconds limit = hooks.firstShowLimit.value_or(kFirstShowLimit);
  window.After(limit, [&, limit] {
    if (shown) return;
    base::tagged_log::Error("no navigation completed within " + DurationText(limit) +
                            "; the window is shown without the page");
    showFirst();
  });
  InterruptWatch interrupts(window.Handle());
  // Started only after the callbacks are in place, because a failure can be reported from within
  // this call and destroy the window at once. Hence the handle is tested again on the next line.
  view.Start(environment, ProfileFolder());
  if (hooks.created && window.Handle()) hooks.created(window.Handle());
  MSG message;
  // Takes messages for every window of this thread. WM_QUIT gives 0 and an error gives -1; both
  // end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!startFailure.empty()) return Status::Failure(startFailure);
  return Status::Ok();
}

}  // namespace

std::wstring ProfileFolder() {
  std::wstring appData = EnvironmentValue(L"AppData");
  if (appData.empty()) return {};
  // "C:\Data" and "C:\Data\" both lead to "C:\Data\tool.exe" for an executable named tool.exe. A
  // renamed executable therefore gets another profile.
  if (appData.back() != L'\\' && appData.back() != L'/') appData += L'\\';
  return appData + ExecutableFileName();
}

Status Run(const desktop::WindowSettings& settings, const BindObjects& bind, const RunHooks& hooks) {
  // Comes first because awareness has to be settled before the process creates a window.
  if (Status declared = DeclareDpiAwareness(); !declared) return declared;
  // Declared before the loader, bridge and server, so it is destroyed after them and COM stays up
  // until they are gone.
  ComApartment apartment;
  if (FAILED(apartment.Result())) {
    return Status::Failure("cannot start COM: " + SystemMessage(apartment.Result()));
  }
  std::optional<Loader> loader;
  // The loader is needed unless both of its uses, the runtime check and the environment, are
  // replaced.
  if (!hooks.runtime || !hooks.environment) {
    loader.emplace();
    if (Status loaded = loader->Load(Loader::BesideExecutable()); !loaded) return loaded;
  }
  if (Status checked = CheckWebView2Runtime(hooks, loader ? &*loader : nullptr); !checked) {
    return checked;
  }

  // The bridge is given this executor, so it is declared first and destroyed last of the two.
  WindowExecutor executor;
  std::optional<bridge::Bridge> bridge;
  std::optional<server::PageServer> server;
  // An exception thrown while the objects are bound or the page server is built becomes a start-up
  // failure. The bridge comes first because the server takes its runtime script.
  try {
    bridge.emplace(bind(), executor);
    server.emplace(server::BuiltInPageFiles(), std::string(scripts::WebView2Messaging()),
                   bridge->RuntimeScript());
  } catch (const std::exception& error) {
    return Status::Failure(error.what());
  }
  EnvironmentFactory environment = hooks.environment;
  if (!environment) {
    // Holding the loader by reference is enough: it lives in this function, which does not return
    // before RunWindow does.
    environment = [&loader](const std::wstring& folder, ICoreWebView2EnvironmentOptions* options,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
      return loader->CreateEnvironment(folder, options, done);
    };
  }
  return RunWindow(settings, *server, *bridge, environment, hooks);
}

}  // namespace shell::webview2

namespace shell::desktop {

// The window paints as it is shown (its background, then the web view's content).
base::Status RunShell(const WindowSettings& settings, const BindObjects& bind,
                      const AfterFirstPaint& afterFirstPaint) {
  webview2::RunHooks hooks;
  // Run blocks until the window has closed, so the reference to the caller's function stays valid.
  // Without a function the hook stays empty, which RunWindow tests for.
  if (afterFirstPaint) hooks.shown = [&afterFirstPaint](HWND) { afterFirstPaint(); };
  return webview2::Run(settings, bind, hooks);
}

}  // namespace shell::desktop
