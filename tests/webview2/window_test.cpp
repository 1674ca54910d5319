// The main window under Wine: its size for the DPI, its place, DPI changes and the title
// bar's colours, through a seam over DwmSetWindowAttribute and the settings it reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "shell/webview2/dpi.hpp"
#include "shell/webview2/main_window.hpp"

namespace shell::webview2 {
namespace {

// The width and height are the outer size at 96 DPI. The tests below repeat them and their scaled
// forms as literals, such as 1575 by 825 at 144 DPI, so a change here has to be carried into those
// numbers.
const desktop::WindowSettings kSettings{
    .title = "tallowin", .width = 1050, .height = 550, .background = {27, 38, 54, 1}};

// What the title bar's choice read and set.
struct TitleBarProbe {
  // Empty stands for a missing setting, which is a different case from a stored 0 or 1.
  std::optional<uint32_t> appsUseLightTheme;
  bool highContrast = false;
  // The default lies above 18985, so a test that leaves it alone expects attribute 20.
  uint32_t build = 19045;
  std::vector<std::pair<DWORD, BOOL>> set;  // attribute, value

  // The callbacks hold a pointer to this probe and read its fields when called. A test can
  // therefore change a field after the window exists and see it in the next choice. The probe has
  // to outlive the window and stay where it is, which is why each test declares it before the
  // window.
  TitleBarSystem System() {
    return {
        .appsUseLightTheme = [this] { return appsUseLightTheme; },
        .highContrast = [this] { return highContrast; },
        .windowsBuild = [this] { return build; },
        .setAttribute =
            [this](HWND, DWORD attribute, const void* value, DWORD size) {
              // The next line reads the value through a BOOL pointer, so the size passed must be
              // that of a BOOL.
              EXPECT_EQ(size, sizeof(BOOL));
              set.emplace_back(attribute, *static_cast<const BOOL*>(value));
              return S_OK;
            },
    };
  }
};

RECT OuterRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// The child's part of the DPI test: the window's outer size at the DPI the process starts
// with, printed as "DPI WIDTH HEIGHT".
int MeasureWindow() {
  // Awareness has to be declared before the first window is created, or the measured size could be
  // one the system has scaled. The parent does not read the exit code: a failure here reaches it
  // as empty output, which matches no expected line.
  if (!DeclareDpiAwareness()) return 2;
  TitleBarProbe probe;
  MainWindow window(kSettings, probe.System());
  if (!window.Created()) return 3;
  const RECT rect = OuterRect(window.Handle());
  std::printf("%u %ld %ld\n", GetDpiForWindow(window.Handle()), rect.right - rect.left,
              rect.bottom - rect.top);
  return 0;
}

// Runs this program with --measure-window and returns what it printed.
std::string MeasureInChild() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // TRUE makes both pipe ends inheritable, and the child needs the write end as its standard
  // output. The read end is taken out of inheritance just below, as it belongs to the parent
  // alone.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  CreatePipe(&read, &write, &inherit, 0);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The quotes keep a program path with spaces as one argument, so the child still sees argc as 2.
  // The string is a local, non-const one because CreateProcessW may write into the command line
  // buffer.
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --measure-window";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return "cannot start";
  }
  // The parent's copy of the write end must go before reading starts. While it is open the pipe
  // never reports its end, and the read loop would wait forever after the child has exited.
  CloseHandle(write);
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  // The wait comes after the pipe has been drained. In the other order a child blocked on a full
  // pipe and a parent waiting for its exit would hold each other up.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// The user's LogPixels, which Wine takes as the system DPI of processes started while it
// is set; the previous value comes back when it goes.
class LogPixels {
 public:
  explicit LogPixels(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key_, nullptr);
    DWORD size = sizeof previous_;
    // The old value is read before the new one is written. The flag tells a missing value from a
    // stored 0, so the destructor can delete the value in the first case and write it back in the
    // second.
    hadValue_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                   sizeof dpi);
  }
  ~LogPixels() {
    if (hadValue_) {
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_),
                     sizeof previous_);
    } else {
      RegDeleteValueW(key_, L"LogPixels");
    }
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  DWORD previous_ = 0;
  bool hadValue_ = false;
};

TEST(WindowGeometry, OuterSizeFollowsTheDpiWithFractionsDropped) {
  // The 120 DPI case shows the dropped fractions: the scale is 1.25, so 1050 becomes 1312.5 and
  // then 1312, and 550 becomes 687.5 and then 687.
  struct Case {
    DWORD dpi;
    const char* measured;
  } cases[] = {{96, "96 1050 550"}, {144, "144 1575 825"}, {120, "120 1312 687"}};
  for (const Case& c : cases) {
    // Set before the child starts and kept until it has been measured; the end of each pass
    // restores the old value. Each DPI needs a process of its own because the system DPI is taken
    // at process start.
    LogPixels dpi(c.dpi);
    EXPECT_EQ(MeasureInChild(), c.measured) << c.dpi;
  }
}

TEST(WindowGeometry, IsCentredOnTheWorkArea) {
  // Another test makes the same call, so when both run in one process it has to report success for
  // awareness that is already declared.
  ASSERT_TRUE(DeclareDpiAwareness());
  TitleBarProbe probe;
  MainWindow window(kSettings, probe.System());
  ASSERT_TRUE(window.Created());
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  // The expected place comes from WindowPlacement itself, so this checks that the window passes it
  // the real work area and DPI. The arithmetic has its own test with fixed numbers. The work area
  // is turned from edges into a position and a size first.
  const desktop::Rect expected =
      WindowPlacement({monitor.rcWork.left, monitor.rcWork.top,
                       monitor.rcWork.right - monitor.rcWork.left,
                       monitor.rcWork.bottom - monitor.rcWork.top},
                      {1050, 550}, static_cast<int>(GetDpiForWindow(window.Handle())));
  const RECT rect = OuterRect(window.Handle());
  EXPECT_EQ(rect.left, expected.x);
  EXPECT_EQ(rect.top, expected.y);
  EXPECT_FALSE(IsWindowVisible(window.Handle()));  // hidden until the page has loaded
}

// On the first screen x is (1920 - 1050) / 2 = 435 and y is (1040 - 550) / 2 = 245. On the second
// the scaled window is larger than the area: (1280 - 1575) / 2 is -147.5, cut towards zero to
// -147, where rounding down would give -148. The third area starts at 1920, which is added to the
// same 435 to give 2355.
TEST(WindowGeometry, PlacementCentresWithoutClamping) {
  EXPECT_EQ(WindowPlacement({0, 0, 1920, 1040}, {1050, 550}, 96),
            (desktop::Rect{435, 245, 1050, 550}));
  EXPECT_EQ(WindowPlacement({0, 0, 1280, 680}, {1050, 550}, 144),
            (desktop::Rect{-147, -72, 1575, 825}));
  EXPECT_EQ(WindowPlacement({1920, 0, 1920, 1080}, {1050, 550}, 96),
            (desktop::Rect{2355, 265, 1050, 550}));
}

TEST(WindowGeometry, TakesTheRectangleADpiChangeSuggests) {
  ASSERT_TRUE(DeclareDpiAwareness());
  TitleBarProbe probe;
  MainWindow window(kSettings, probe.System());
  RECT suggested{200, 100, 200 + 1575, 100 + 825};
  // The message carries the new DPI in both halves of wParam and the suggested rectangle in
  // lParam. SendMessageW returns only after the window has handled it, so a pointer to a local is
  // enough.
  SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  const RECT rect = OuterRect(window.Handle());
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 100);
  EXPECT_EQ(rect.right - rect.left, 1575);
  EXPECT_EQ(rect.bottom - rect.top, 825);
}

TEST(WindowTimer, CallsBackOnceAndALaterCallReplacesOneNotYetRun) {
  TitleBarProbe probe;
  MainWindow window(kSettings, probe.System());
  ASSERT_TRUE(window.Created());
  int replaced = 0, kept = 0;
  window.After(std::chrono::milliseconds(30), [&] { ++replaced; });
  window.After(std::chrono::milliseconds(60), [&] { ++kept; });
  // The deadline is far beyond both delays. A timer that was not stopped after its first run would
  // come again about every 60 ms and push kept above 1.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) {  // long enough for the timer to come again
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    // Sleeps until a message arrives or 10 ms have passed, so the loop does not spin and still
    // notices its deadline.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(kept, 1);
}

TEST(TitleBar, DarkOnlyWhenAppsUseLightThemeIsZeroWithoutHighContrast) {
  // A missing value and an unknown one such as 2 both count as light, and high contrast overrides
  // a 0.
  struct Case {
    std::optional<uint32_t> value;
    bool highContrast;
    bool dark;
  } cases[] = {{0, false, true},           {1, false, false}, {std::nullopt, false, false},
               {0, true, false},           {2, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(UseDarkTitleBar(c.value, c.highContrast), c.dark)
        << (c.value ? std::to_string(*c.value) : "none") << " " << c.highContrast;
  }
}

// The values sit on both sides of the switch: 18984 is the last build with attribute 19 and 18985
// the first with 20. An older build such as 17134 has no attribute at all.
TEST(TitleBar, AttributeDependsOnTheWindowsBuild) {
  EXPECT_EQ(DarkModeAttribute(17134), std::nullopt);
  EXPECT_EQ(DarkModeAttribute(17763), 19u);
  EXPECT_EQ(DarkModeAttribute(18984), 19u);
  EXPECT_EQ(DarkModeAttribute(18985), 20u);
  EXPECT_EQ(DarkModeAttribute(22631), 20u);
}

TEST(TitleBar, IsChosenAtCreationActivationDeactivationAndColourSettingChanges) {
  TitleBarProbe probe;
  probe.appsUseLightTheme = 0;
  MainWindow window(kSettings, probe.System());
  ASSERT_EQ(probe.set, (std::vector<std::pair<DWORD, BOOL>>{{20, TRUE}}));

  // Each step makes the choice again (the system may add activations of its own).
  auto send = [&](UINT message, WPARAM wParam, const wchar_t* setting) {
    // Comparing sizes tells a new call from an old entry. When nothing was added the result is {0,
    // -1}, and -1 can be neither TRUE nor FALSE. Otherwise the last entry counts, since extra
    // activations may have added several.
    const size_t before = probe.set.size();
    SendMessageW(window.Handle(), message, wParam, reinterpret_cast<LPARAM>(setting));
    return probe.set.size() > before ? probe.set.back() : std::pair<DWORD, BOOL>{0, -1};
  };
  probe.appsUseLightTheme = 1;
  EXPECT_EQ(send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet"), (std::pair<DWORD, BOOL>{20, FALSE}));
  // The answer stays FALSE from the step before, but send only reports it if the attribute was set
  // again, so the activation itself is tested.
  probe.appsUseLightTheme = std::nullopt;
  EXPECT_EQ(send(WM_ACTIVATE, WA_ACTIVE, nullptr), (std::pair<DWORD, BOOL>{20, FALSE}));
  probe.appsUseLightTheme = 0;
  EXPECT_EQ(send(WM_ACTIVATE, WA_INACTIVE, nullptr), (std::pair<DWORD, BOOL>{20, TRUE}));
  // Changed ahead of a message that must be ignored: a window reacting to any setting name would
  // report FALSE here. The next message, with the right name, picks the change up.
  probe.highContrast = true;
  EXPECT_EQ(send(WM_SETTINGCHANGE, 0, L"Environment"), (std::pair<DWORD, BOOL>{0, -1}))
      << "another setting's change chooses nothing";
  EXPECT_EQ(send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet"), (std::pair<DWORD, BOOL>{20, FALSE}));
  probe.highContrast = false;
  // Below 18985, so the same dark choice now goes out under attribute 19.
  probe.build = 18363;
  EXPECT_EQ(send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet"), (std::pair<DWORD, BOOL>{19, TRUE}));
  probe.build = 17134;
  EXPECT_EQ(send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet"), (std::pair<DWORD, BOOL>{0, -1}))
      << "no dark title bar before build 17763";
}

TEST(TitleBar, ReadsTheUsersAppsUseLightThemeValue) {
  constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  TitleBarSystem real = RealTitleBarSystem();
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
  // A missing value must not come back as 0, because 0 asks for the dark title bar.
  EXPECT_EQ(real.appsUseLightTheme(), std::nullopt);
  // The same callback is used after each write, so it has to read the registry on every call and
  // not keep its first answer.
  for (DWORD value : {0u, 1u}) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
    EXPECT_EQ(real.appsUseLightTheme(), value);
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
}

}  // namespace
}  // namespace shell::webview2

int main(int argc, char** argv) {
  // Handled before GoogleTest starts, whose own lines on standard output would mix with the
  // measurement that the parent compares as a whole.
  if (argc == 2 && std::strcmp(argv[1], "--measure-window") == 0) {
    return shell::webview2::MeasureWindow();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
