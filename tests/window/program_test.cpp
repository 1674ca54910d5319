// The real program on a virtual display (each test gets its own from xvfb-run) and a
// temporary home folder.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <tuple>
#include <vector>

#include "fake_portal.hpp"
#include "program.hpp"
#include "x_display.hpp"

namespace window_test {
namespace {

using std::chrono::seconds;

constexpr const char* kTitle = "tallowin";
constexpr uint32_t kBackground = 0x1B2636;
// The leading newline is part of what is expected, and ExpectEndsWithStatusZero wants this text at
// the very end of standard error.
constexpr const char* kInterruptLine = "\nCtrl+C detected. Shutting down...\n";
constexpr seconds kStartTimeout{90};
constexpr seconds kExitTimeout{30};

// The two due values differ on purpose: "15" is a number, while "15th" is not and is expected to
// be stored as day 0.
constexpr const char* kLegacyDebts = R"([
  {"name": "Visa", "type": "Credit Card", "link": "https://bank.example", "total": "1234.5",
   "monthly": "50", "due": "15", "interest": "19.99"},
  {"name": "Car", "type": "Car Loan", "link": "", "total": "8000", "monthly": "250",
   "due": "15th", "interest": "4.5"}
])";

// All three channels must reach 240: 0xF0F0F0 counts as near white, 0xFFFFEF does not because its
// blue is 239.
bool NearWhite(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) >= 240 && ((pixel >> 8) & 0xFF) >= 240 && (pixel & 0xFF) >= 240;
}

// The page has painted once most of the window is no longer the plain background.
bool PagePainted(const Capture& capture) {
  // The share alone would accept any flat fill, such as a white window, so more than 16 different
  // colours are required as well.
  return capture.Share([](uint32_t p) { return p == kBackground; }) < 0.5 &&
         capture.DistinctColours() > 16;
}

using Row = std::tuple<int64_t, int64_t, std::string, std::string, std::string, std::string,
                       std::string, std::string>;

// SQLite returns a null pointer for a NULL column, which becomes an empty string here.
std::string Text(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Runs `sql` on the database and hands each row to `row`.
template <typename RowFn>
void Query(const std::filesystem::path& file, const std::string& sql, RowFn row) {
  sqlite3* db = nullptr;
  // Opening read-only does not create a missing database, so its absence fails here. An ASSERT
  // leaves only this function: the calling test goes on with whatever rows it has collected and
  // fails at its own comparison.
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
  // The statement has to be finalized first, because sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

class RealProgram : public testing::Test {
 protected:
  // Starts the program and waits for its one window.
  Window Start(const std::map<std::string, std::string>& extra = {}) {
    // emplace destroys an earlier Program first, killing it if it still runs, so one test can
    // start the program several times on the same home.
    program_.emplace(TALLOWIN_PROGRAM, home_, extra);
    std::optional<Window> window = display_.WaitForWindow(kTitle, kStartTimeout);
    if (!window) {
      ADD_FAILURE() << "no window; stderr: " << program_->Stderr();
      // ADD_FAILURE does not stop the test, so the caller has to check for 0, which is no valid
      // window id.
      return 0;
    }
    return *window;
  }

  Capture WaitForPaintedPage(Window window) {
    // The position is read once, so the window must not move while this waits.
    const Geometry where = display_.WindowGeometry(window);
    Capture capture = display_.CaptureScreen(where);
    // Up to 300 tries with 100 ms between them give the page at least 30 seconds. The last capture
    // is returned even if the page never painted, so a test that depends on it checks PagePainted
    // itself.
    for (int i = 0; i < 300 && !PagePainted(capture); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      capture = display_.CaptureScreen(where);
    }
    return capture;
  }

  // An empty expectedTail matches any standard error, so callers that pass "" check only the
  // status and that the window has gone.
  void ExpectEndsWithStatusZero(const std::string& expectedTail) {
    const std::optional<int> status = program_->Wait(kExitTimeout);
    ASSERT_TRUE(status) << "still running or killed; stderr: " << program_->Stderr();
    EXPECT_EQ(*status, 0);
    const std::string err = program_->Stderr();
    EXPECT_TRUE(err.ends_with(expectedTail)) << err;
    EXPECT_TRUE(display_.WaitUntilGone(kTitle, kExitTimeout));
  }

  // GTK marks a dark window "dark" and a light one with an empty or no variant.
  bool WaitForDarkTitleBar(Window window, bool dark) {
    for (int i = 0; i < 100; ++i) {
      const auto variant = display_.StringProperty(window, "_GTK_THEME_VARIANT");
      // A missing property compares unequal to "dark", so it counts as light, just as an empty one
      // does. The loop allows about 10 seconds for the change.
      if (dark ? variant == "dark" : !variant || variant->empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Members are destroyed in reverse order, and that order is needed: the program is killed first,
  // then its display goes, and the home folder is removed last.
  TempHome home_;
  XDisplay display_;
  std::optional<Program> program_;
};

TEST_F(RealProgram, OpensOneCentredWindowThatShowsThePageNeverWhite) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  // Captured without waiting for the page, since the point is what shows first. The limit of 0.02
  // is about 11,550 of the window's 577,500 pixels.
  const Capture first = display_.CaptureScreen(display_.WindowGeometry(window));
  EXPECT_LT(first.Share(NearWhite), 0.02) << "the first thing shown is white";

  EXPECT_EQ(display_.ViewableWindows(kTitle).size(), 1u);
  const Geometry screen = display_.ScreenSize();
  const Geometry where = display_.WindowGeometry(window);
  EXPECT_EQ(where.width, 1050);
  EXPECT_EQ(where.height, 550);
  // On a 1920 x 1080 screen this gives x = 960 - 525 = 435 and, below, y = 540 - 275 = 265.
  EXPECT_EQ(where.x, screen.width / 2 - 1050 / 2);
  EXPECT_EQ(where.y, screen.height / 2 - 550 / 2);

  const Capture page = WaitForPaintedPage(window);
  EXPECT_TRUE(PagePainted(page)) << "the page never painted over the background";
  EXPECT_LT(page.Share(NearWhite), 0.1) << "the page shows white";

  program_->Signal(SIGINT);
  ExpectEndsWithStatusZero(kInterruptLine);
}

TEST_F(RealProgram, OnAScaleTwoMonitorTheWindowIsTwiceAsLargeAndCentredWithoutClamping) {
  const Window window = Start({{"GDK_SCALE", "2"}});
  ASSERT_NE(window, 0u);
  const Geometry screen = display_.ScreenSize();  // 1920 x 1080 device pixels
  const Geometry where = display_.WindowGeometry(window);
  EXPECT_EQ(where.width, 2100);
  EXPECT_EQ(where.height, 1100);
  // Centred in logical pixels on the 960 x 540 work area, so it starts above and left of it.
  EXPECT_EQ(where.x, (screen.width / 2 / 2 - 1050 / 2) * 2);
  // With the 1920 x 1080 screen, x is (480 - 525) * 2 = -90 and y is (270 - 275) * 2 = -10. A
  // window pushed back onto the screen would sit at 0 and fail.
  EXPECT_EQ(where.y, (screen.height / 2 / 2 - 550 / 2) * 2);
  display_.SendDeleteRequest(window);
  ExpectEndsWithStatusZero("");
}

TEST_F(RealProgram, FirstRunCreatesThePrivateDatabaseAndImportsTheLegacyDebts) {
  home_.Write("debt.json", kLegacyDebts);
  const Window window = Start();
  ASSERT_NE(window, 0u);

  const auto db = home_.Path() / "debt.db";
  struct stat info {};
  ASSERT_EQ(stat(db.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::vector<std::tuple<std::string, std::string, int>> columns;
  // In each row of table_info, column 1 is the name, 2 the type and 5 the place in the primary
  // key, which is 0 for a column outside it.
  Query(db, "PRAGMA table_info(go_bills)", [&](sqlite3_stmt* s) {
    columns.emplace_back(Text(s, 1), Text(s, 2), sqlite3_column_int(s, 5));
  });
  EXPECT_EQ(columns, (std::vector<std::tuple<std::string, std::string, int>>{
                         {"id", "INTEGER", 1},  // SQLite reports the types upper-cased
                         {"due_day", "INTEGER", 0},
                         {"name", "TEXT", 0},
                         {"debt_type", "TEXT", 0},
                         {"total", "TEXT", 0},
                         {"monthly_min", "TEXT", 0},
                         {"monthly_actual", "TEXT", 0},
                         {"interest", "TEXT", 0}}));
  std::vector<std::string> indexes;
  // Indexes that SQLite makes by itself for constraints have no SQL text, so the condition leaves
  // them out.
  Query(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
        [&](sqlite3_stmt* s) { indexes.push_back(Text(s, 0)); });
  // The debts' own index, and that of the payments table the program adds beside them.
  EXPECT_EQ(indexes, (std::vector<std::string>{"idx_go_bills_id", "idx_payments_debt_id"}));

  std::vector<Row> rows;
  Query(db, "SELECT * FROM go_bills ORDER BY id", [&](sqlite3_stmt* s) {
    rows.emplace_back(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), Text(s, 2),
                      Text(s, 3), Text(s, 4), Text(s, 5), Text(s, 6), Text(s, 7));
  });
  // The single "monthly" of the old file fills both monthly_min and monthly_actual, and the "15th"
  // of the second debt becomes 0.
  EXPECT_EQ(rows, (std::vector<Row>{
                      {1, 15, "Visa", "Credit Card", "1234.5", "50", "50", "19.99"},
                      {2, 0, "Car", "Car Loan", "8000", "250", "250", "4.5"}}));

  EXPECT_TRUE(std::filesystem::is_directory(home_.Path() / ".local/share/tallowin"))
      << "the web view's data folder";
  program_->Signal(SIGINT);
  ExpectEndsWithStatusZero(kInterruptLine);
  EXPECT_EQ(home_.Read("debt.json"), kLegacyDebts) << "the legacy file is never written";
}

TEST_F(RealProgram, KeepsTheWebViewDataInXdgDataHome) {
  const Window window = Start({{"XDG_DATA_HOME", (home_.Path() / "data").string()}});
  ASSERT_NE(window, 0u);
  WaitForPaintedPage(window);
  EXPECT_TRUE(std::filesystem::is_directory(home_.Path() / "data/tallowin"));
  // The default place must stay empty too, otherwise a program that wrote to both folders would
  // pass.
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / ".local/share/tallowin"));
  display_.SendDeleteRequest(window);
  ExpectEndsWithStatusZero("");
}

// Whatever the umask it is started with, every folder and file the program (the web view
// included) makes in the home folder is the user's alone; a folder that was there keeps its bits.
TEST_F(RealProgram, UnderUmaskZeroEverythingItCreatesIsPrivate) {
  const std::filesystem::path existing = home_.Path() / ".local";
  std::filesystem::create_directory(existing);
  // create_directory is subject to the umask of the test, so the bits are set explicitly to have a
  // known value to compare with later.
  chmod(existing.c_str(), 0755);
  // The umask belongs to the whole process and is inherited through fork. It is 0 only around
  // Start, so the program gets it while files the test makes later do not.
  const mode_t previous = umask(0);
  const Window window = Start();
  umask(previous);
  ASSERT_NE(window, 0u);
  WaitForPaintedPage(window);
  // The program is ended before the walk, so that it does not add or remove files while the folder
  // is being read.
  program_->Signal(SIGINT);
  ExpectEndsWithStatusZero(kInterruptLine);

  // lstat looks at the entry itself and does not follow a link. A failed call yields 07777, which
  // matches none of the expected values and so fails the check.
  const auto bits = [](const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
  };
  EXPECT_EQ(bits(existing), 0755u);
  ASSERT_TRUE(std::filesystem::is_directory(home_.Path() / ".local/share/tallowin"));
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.Path())) {
    // Symbolic links are skipped because Linux reports 0777 for them whatever the umask was.
    if (entry.path() == existing || entry.is_symlink()) continue;
    EXPECT_EQ(bits(entry.path()), entry.is_directory() ? 0700u : 0600u) << entry.path();
    ++checked;
  }
  // Without a minimum the loop would also pass on a home folder with nothing in it.
  EXPECT_GT(checked, 3);
}

TEST_F(RealProgram, ShowsItsIconAtThreeSizes) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  // _NET_WM_ICON: width, height, then width * height ARGB pixels, for each image.
  const std::vector<unsigned long> icon = display_.CardinalProperty(window, "_NET_WM_ICON");
  std::vector<std::pair<unsigned long, unsigned long>> sizes;
  // Each step skips the two size entries and the pixels: the 16 x 16 image takes 2 + 256 = 258
  // entries, so the 32 x 32 one starts at 258 and the 48 x 48 one at 258 + 1026 = 1284. The
  // condition makes sure both size entries exist before they are read.
  for (size_t at = 0; at + 1 < icon.size(); at += 2 + icon[at] * icon[at + 1]) {
    sizes.emplace_back(icon[at], icon[at + 1]);
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<unsigned long, unsigned long>>{
                       {16, 16}, {32, 32}, {48, 48}}));
  display_.SendDeleteRequest(window);
  ExpectEndsWithStatusZero("");
}

TEST_F(RealProgram, InterruptAndTerminationCloseTheWindowWithStatusZero) {
  // Both signals are expected to print the same line. The second run starts on the home the first
  // one left, so it also covers a start with an existing database.
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ASSERT_NE(Start(), 0u);
    program_->Signal(signal);
    ExpectEndsWithStatusZero(kInterruptLine);
  }
}

TEST_F(RealProgram, TheCloseButtonEndsTheProgramAtOnce) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  display_.SendDeleteRequest(window);
  ExpectEndsWithStatusZero("");
  // The empty tail above accepts any text, so the absence of the interrupt message needs a check
  // of its own.
  EXPECT_EQ(program_->Stderr().find("Ctrl+C"), std::string::npos);
}

TEST_F(RealProgram, RightClickingThePageOpensNoMenu) {
  const Window window = Start();
  ASSERT_NE(window, 0u);
  WaitForPaintedPage(window);
  // Windows of every title are counted, because a menu would be a separate window without the
  // program's title.
  const size_t before = display_.ViewableWindowCount();
  const Geometry where = display_.WindowGeometry(window);
  // Button 3 is the right one, and the pointer goes to the middle of the window: with x = 435 and
  // a width of 1050 that is 960.
  const std::string click = "xdotool mousemove " + std::to_string(where.x + where.width / 2) +
                            " " + std::to_string(where.y + where.height / 2) + " click 3";
  ASSERT_EQ(std::system(click.c_str()), 0);
  // A menu would need a moment to appear, so counting at once could miss it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(display_.ViewableWindowCount(), before);
  display_.SendDeleteRequest(window);
  ExpectEndsWithStatusZero("");
}

TEST_F(RealProgram, TitleBarTurnsDarkAndBackWithTheDesktopSetting) {
  // GNOME's colour-scheme setting, kept in a key file that the test can change while the
  // program runs (no session bus here, so there is no settings portal to ask).
  const std::string keyFile = ".config/glib-2.0/settings/keyfile";
  auto setScheme = [&](const std::string& value) {
    // Write replaces the whole file, so only the latest scheme is in it after each call.
    home_.Write(keyFile, "[org/gnome/desktop/interface]\ncolor-scheme='" + value + "'\n");
  };
  setScheme("prefer-dark");
  // The environment drops GSETTINGS_BACKEND, so it has to be passed here for the program to read
  // the key file.
  const Window window = Start({{"GSETTINGS_BACKEND", "keyfile"}});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(WaitForDarkTitleBar(window, true));
  setScheme("prefer-light");
  EXPECT_TRUE(WaitForDarkTitleBar(window, false)) << "still dark after the switch to light";
  setScheme("prefer-dark");
  EXPECT_TRUE(WaitForDarkTitleBar(window, true)) << "not dark again without a restart";
  display_.SendDeleteRequest(window);
  ExpectEndsWithStatusZero("");
}

TEST_F(RealProgram, TitleBarFollowsTheSettingsPortalOfTheSessionBus) {
  FakePortal portal(1);  // prefer dark
  // The test's own bus address is removed from the environment, and this puts the private one in
  // its place, so the program can reach only the fake portal.
  const Window window = Start({{"DBUS_SESSION_BUS_ADDRESS", portal.Address()}});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(WaitForDarkTitleBar(window, true));
  portal.SetColorScheme(2);  // prefer light
  EXPECT_TRUE(WaitForDarkTitleBar(window, false)) << "still dark after the switch to light";
  portal.SetColorScheme(1);
  EXPECT_TRUE(WaitForDarkTitleBar(window, true)) << "not dark again without a restart";
  display_.SendDeleteRequest(window);
  ExpectEndsWithStatusZero("");
}

TEST(RealProgramWithoutDisplay, ReportsTheErrorAfterLoadingTheDebtsAndExitsZero) {
  TempHome home;
  home.Write("debt.json", kLegacyDebts);
  // Empty values remove both variables, so neither an X nor a Wayland display is left to fall back
  // on.
  Program program(TALLOWIN_PROGRAM, home, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  const std::optional<int> status = program.Wait(kExitTimeout);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  const std::string err = program.Stderr();
  EXPECT_TRUE(err.ends_with("Error: cannot open the display\n")) << err;
  // If Query fails early the count stays 0, so the comparison below fails too.
  int rows = 0;
  Query(home.Path() / "debt.db", "SELECT count(*) FROM go_bills",
        [&](sqlite3_stmt* s) { rows = sqlite3_column_int(s, 0); });
  EXPECT_EQ(rows, 2) << "the debts are loaded before the shell starts";
}

}  // namespace
}  // namespace window_test
