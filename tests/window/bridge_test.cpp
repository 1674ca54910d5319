// The page's calls through the real WebKit message handler of the real shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <thread>

#include "program.hpp"
#include "x_display.hpp"

namespace window_test {
namespace {

// The driver runs to its end before anything is checked. Its standard output is one JSON object of
// results, its standard error is the log, and the home folder holds the files it left, so each
// check reads a finished run.
TEST(BridgeInTheWebView, CallsRoundTripDownloadsWorkAndOtherOriginsCannotReachThem) {
  TempHome home;
  Program driver(WINDOW_DRIVER, home);
  // Wait gives nothing on a timeout or a death by signal, so the first ASSERT keeps *status from
  // being read when empty. Both have to pass before the output is parsed, because parse throws on
  // text that is not JSON.
  const std::optional<int> status = driver.Wait(std::chrono::seconds(120));
  ASSERT_TRUE(status) << driver.Stderr();
  ASSERT_EQ(*status, 0) << driver.Stderr();
  const nlohmann::json out = nlohmann::json::parse(driver.Stdout());
  ASSERT_FALSE(out.contains("scriptError")) << out.dump();

  EXPECT_EQ(out["updated"], nullptr);
  EXPECT_EQ(out["notes"], "written by the page");
  EXPECT_EQ(out["created"], nullptr);
  // Comparing parsed values makes spacing and key order irrelevant while types still count: id and
  // dueDay must be numbers, and the total must be the string "1200.50" with its last zero kept.
  EXPECT_EQ(out["debts"], nlohmann::json::parse(R"([{"id": 1, "dueDay": 31,
      "name": "Visa & Co", "type": "Credit Card", "total": "1200.50", "monthlyMin": "25",
      "monthlyActual": "50", "interest": "19.99"}])"));
  EXPECT_EQ(out["rejected"],
            "error parsing arguments: received 1 arguments to method "
            "'debt.Debt.RetrieveDebts', expected 0");
  // The results sit in the order of the calls, notes first and debts second, whichever of them was
  // answered first.
  EXPECT_EQ(out["parallel"][0], "written by the page");
  EXPECT_EQ(out["parallel"][1], out["debts"]);

  EXPECT_EQ(out["popupOpened"], false);
  EXPECT_EQ(out["location"], "tallowin://app/");
  EXPECT_EQ(out["notesAfterForgery"], "written by the page");
  // The file on disk is checked as well as the value the page read back, so a forged write that
  // the page did not see would still fail here.
  EXPECT_EQ(home.Read("debt-notes.txt"), "written by the page");
  EXPECT_EQ(home.Read("debts.csv"), "Name,Type,Total,Interest\n") << "the blob download";

  const std::string err = driver.Stderr();
  EXPECT_NE(err.find("ERR | refused a request outside the page origin: data"), std::string::npos)
      << "the frame of another origin: " << err;
  EXPECT_NE(err.find("ERR | refused a new window for https://example.com/new"), std::string::npos);
  EXPECT_NE(err.find("ERR | refused a navigation away from the page origin to https://example.com/"),
            std::string::npos);
}

constexpr const char* kTwoDebts = R"([
  {"name": "Visa", "type": "Credit Card", "total": "1234.5", "monthly": "50", "due": "15",
   "interest": "19.99"},
  {"name": "Car", "type": "Car Loan", "total": "8000", "monthly": "250", "due": "3",
   "interest": "4.5"}
])";

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(BridgeInTheWebView, UsingEveryPanelAsksNothingOfOtherOriginsAndEveryOtherOriginIsRefusedOnce) {
  TempHome home;
  // Program launches the driver in its constructor, so the debts have to be on disk before that
  // line.
  home.Write("debt.json", kTwoDebts);
  Program driver(WINDOW_DRIVER, home, {}, {"use-every-panel"});
  const std::optional<int> status = driver.Wait(std::chrono::seconds(180));
  ASSERT_TRUE(status) << driver.Stderr();
  ASSERT_EQ(*status, 0) << driver.Stderr();
  const nlohmann::json out = nlohmann::json::parse(driver.Stdout());
  ASSERT_FALSE(out.contains("scriptError")) << out.dump();
  EXPECT_EQ(out["done"], nlohmann::json::parse(R"(["edit dialog", "delete dialog", "add dialog",
      "table", "themes", "totals", "notes", "export", "calendar", "payment"])"));
  EXPECT_EQ(out["notes"], "kept offline");
  EXPECT_EQ(out["roboto"], true) << "the page's own Roboto did not load";
  // "Gym" is not among the two debts written above, so it can only come from a debt added during
  // the run.
  EXPECT_EQ(out["debts"], nlohmann::json::parse(R"(["Visa", "Car", "Gym"])"));
  // The calendar goes where the debts' CSV goes: the web view's downloads.
  const std::string calendar = home.Read("debt-payments.ics");
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(calendar.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << calendar;
  EXPECT_NE(calendar.find("SUMMARY:Pay Visa $"), std::string::npos) << calendar;

  // Every request for another origin is refused and logged: the page itself asked for
  // nothing outside, so the only refusals are the probes', each logged once.
  const std::string err = driver.Stderr();
  const std::string refused = "ERR | refused a request outside the page origin: ";
  // The total catches strays: one refusal for each of the three targets below already makes 3, so
  // a request to a fourth origin would push it over.
  EXPECT_EQ(Count(err, refused), 3u) << err;
  for (const char* target : {"https://example.com", "http://example.org", "wss://example.net"}) {
    EXPECT_EQ(Count(err, refused + target), 1u) << target << "\n" << err;
  }
}

// Keys typed as the user types them, into the window that has the focus.
void Keys(const std::string& xdotoolArguments) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(std::system(("xdotool " + xdotoolArguments).c_str()), 0) << xdotoolArguments;
}

// The desktop's save dialog (GTK's own here, with no portal on a session bus), answered from
// the keyboard: first Enter on the name it suggests in the downloads folder, where a file of
// that name is the user's own, so that it asks before replacing it; the replace refused and the
// dialog cancelled. Then the second export is saved under a name typed in.
TEST(BridgeInTheWebView, AnExportAsksWhereToSaveNeverReplacesUnaskedAndThePageSaysWhereItWent) {
  TempHome home;
  home.Write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  home.Write("Downloads/debts.csv", "the user's own file");
  XDisplay display;
  Program driver(WINDOW_DRIVER, home, {{"GSETTINGS_BACKEND", "memory"}}, {"export-through-the-dialog"});

  ASSERT_TRUE(display.WaitForWindow("Save debts.csv", std::chrono::seconds(90))) << driver.Stderr();
  const size_t windows = display.ViewableWindowCount();
  Keys("key Return");
  bool asked = false;
  for (int i = 0; i < 100 && !asked; ++i) {
    asked = display.ViewableWindowCount() > windows;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(asked) << "no question before replacing debts.csv";
  Keys("key Escape");  // keep the file
  Keys("key Escape");  // and save nothing
  ASSERT_TRUE(display.WaitUntilGone("Save debts.csv", std::chrono::seconds(30)));

  ASSERT_TRUE(display.WaitForWindow("Save debts.csv", std::chrono::seconds(30))) << driver.Stderr();
  Keys("key ctrl+a");
  Keys("type exported.csv");
  Keys("key Return");

  const std::optional<int> status = driver.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status) << driver.Stderr();
  ASSERT_EQ(*status, 0) << driver.Stderr();
  const nlohmann::json out = nlohmann::json::parse(driver.Stdout());
  EXPECT_EQ(out["lines"], nlohmann::json::parse(R"(["", "Saved exported.csv to ~/Downloads."])"));
  EXPECT_EQ(out["role"], "status");
  EXPECT_EQ(home.Read("Downloads/debts.csv"), "the user's own file");
  EXPECT_EQ(home.Read("Downloads/exported.csv"), "Name,Type,Total,Interest\n");
  struct stat info {};
  ASSERT_EQ(stat((home.Path() / "Downloads/exported.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Path() / "Downloads")) ++files;
  EXPECT_EQ(files, 2u) << "something left beside the saved file";
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "debts.csv")) << "saved unasked in the home folder";
}

TEST(BridgeInTheWebView, AWebProcessThatEndsBeforeThePageLoadsEndsStartUpWithoutAWindow) {
  TempHome home;
  Program driver(WINDOW_DRIVER, home, {}, {"end-web-process-early"});
  const std::optional<int> status = driver.Wait(std::chrono::seconds(120));
  ASSERT_TRUE(status) << driver.Stderr();
  EXPECT_EQ(*status, 1) << "the run did not fail";
  EXPECT_NE(driver.Stderr().find("Error: the web view could not start: its web process was ended\n"),
            std::string::npos) << driver.Stderr();
  EXPECT_EQ(driver.Stdout(), "") << "the page loaded";
}

}  // namespace
}  // namespace window_test
