/*
 * Runs the start-up check against a scripted platform, so no real dialog, download or installer is
 * involved. A test sets the answers on a FakePlatform, calls CheckRuntime with a product, then
 * compares the returned Status and the recorded steps with what it expects. The steps are kept as
 * whole texts in call order, so one vector comparison covers the wording, the order and the
 * absence of further steps.
 */
#include "shell/desktop/runtime_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell::desktop {
namespace {

using base::Status;

// Answers from a script and records every step the check takes.
class FakePlatform : public RuntimePlatform {
 public:
  // Left as constructed, it holds no version, and the check treats that as a runtime that is not
  // installed.
  InstalledRuntime installed;
  bool pressOk = true;
  Status download = Status::Ok();
  Status signature = Status::Ok();
  // The default stands for an installer that starts and exits with success; a test changes just
  // the field whose failure it wants.
  InstallerRun installer;
  // InstalledVersion and TemporaryFolder add nothing here, so an empty list means that the user
  // saw no box and that no file was downloaded, run or removed.
  std::vector<std::string> steps;

  InstalledRuntime InstalledVersion() override { return installed; }
  bool AskOkCancel(const std::string& caption, const std::string& text) override {
    steps.push_back("ask " + caption + ": " + text);
    return pressOk;
  }
  void ShowError(const std::string& caption, const std::string& text) override {
    steps.push_back("error " + caption + ": " + text);
  }
  std::string TemporaryFolder() override { return "/tmp/x"; }
  Status Download(const std::string& url, const std::string& path) override {
    steps.push_back("download " + url + " -> " + path);
    return download;
  }
  Status VerifySignature(const std::string& path) override {
    steps.push_back("verify " + path);
    return signature;
  }
  InstallerRun RunInstaller(const std::string& path) override {
    steps.push_back("run " + path);
    return installer;
  }
  void RemoveFile(const std::string& path) override { steps.push_back("remove " + path); }
};

// Asked when a version was found but is below the minimum; kInstall is the wording when none was
// found.
const std::string kUpdate =
    "ask Missing Requirements: The WebView2 runtime needs updating. Press Ok to download and "
    "install. Note: The installer will download silently so please wait.";
const std::string kInstall =
    "ask Missing Requirements: The WebView2 runtime is required. Press Ok to download and "
    "install. Note: The installer will download silently so please wait.";
// The folder from TemporaryFolder() and the installer's file name, joined by one slash that the
// fake's folder does not bring itself.
const std::string kSetup = "/tmp/x/MicrosoftEdgeWebview2Setup.exe";
const std::string kDownload =
    "download https://go.microsoft.com/fwlink/p/?LinkId=2124703 -> " + kSetup;

TEST(RuntimeVersion, ComparesFourNumbersAsNumbers) {
  const auto minimum = *ParseRuntimeVersion("94.0.992.31");
  struct Case {
    const char* text;
    bool passes;
  } cases[] = {
      {"94.0.992.31", true},  {"94.0.992.100", true}, {"94.0.1000.0", true},
      {"100.0.0.0", true},    {"94.0.992.30", false}, {"93.1.0.0", false},
      {"94.0.992.4", false},  {"9.0.992.31", false},  {"94", false},
  };
  for (const Case& c : cases) {
    const auto version = ParseRuntimeVersion(c.text);
    // Must stop the test on failure, because the next line dereferences the version.
    ASSERT_TRUE(version) << c.text;
    EXPECT_EQ(*version >= minimum, c.passes) << c.text;
  }
}

TEST(RuntimeVersion, ParsesUpToFourNumbersAndAChannelName) {
  EXPECT_EQ(ToString(*ParseRuntimeVersion("2.50.6")), "2.50.6.0");
  EXPECT_EQ(ToString(*ParseRuntimeVersion("100.0.1185.0 dev")), "100.0.1185.0");
  // Refused are an empty text, an empty number before, between or after dots, a fifth number, a
  // sign, and letters that follow a number without a space. The space is what makes " dev" above
  // an accepted channel name.
  for (const char* bad : {"", "x", "1..2", "1.2.", ".1", "1.2.3.4.5", "1.-2", "1.2a"}) {
    EXPECT_FALSE(ParseRuntimeVersion(bad)) << "'" << bad << "'";
  }
}

TEST(CheckRuntime, ARecentRuntimePassesWithoutAQuestion) {
  FakePlatform platform;
  // Exactly the minimum, so this also fixes that the lower bound is inclusive.
  platform.installed.version = "94.0.992.31";
  EXPECT_TRUE(CheckRuntime(platform, WebView2Product()));
  EXPECT_TRUE(platform.steps.empty());
}

TEST(CheckRuntime, CancelEndsStartUpWithTheNotInstalledError) {
  struct Case {
    std::optional<std::string> version;
    std::string question;
  } cases[] = {
      {"94.0.992.30", kUpdate},
      {"93.1.0.0", kUpdate},
      {std::nullopt, kInstall},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.installed.version = c.version;
    platform.pressOk = false;
    const Status status = CheckRuntime(platform, WebView2Product());
    EXPECT_FALSE(status);
    EXPECT_EQ(status.message(), "WebView2 runtime not installed");
    // The question is the sole step: after Cancel no error box follows and nothing is downloaded,
    // and the refusal reaches the caller through the Status alone.
    EXPECT_EQ(platform.steps, std::vector<std::string>{c.question}) << c.version.value_or("none");
  }
}

// The default fake has no runtime and presses Ok. The signature is verified before the file is
// run, and the removal comes last, after the installer has succeeded.
TEST(CheckRuntime, OkDownloadsVerifiesRunsAndRemovesTheInstaller) {
  FakePlatform platform;
  EXPECT_TRUE(CheckRuntime(platform, WebView2Product()));
  EXPECT_EQ(platform.steps, (std::vector<std::string>{kInstall, kDownload, "verify " + kSetup,
                                                      "run " + kSetup, "remove " + kSetup}));
}

// The steps of each row stop at the one that failed, followed by the error box. An unverified file
// is therefore not run, and no row ends with a removal.
TEST(CheckRuntime, AFailingStepShowsItsTextAndEndsTheCheck) {
  struct Case {
    const char* name;
    void (*fail)(FakePlatform&);
    std::vector<std::string> steps;
  } cases[] = {
      {"download", [](FakePlatform& p) { p.download = Status::Failure("no network"); },
       {kUpdate, kDownload, "error Error: no network"}},
      {"signature", [](FakePlatform& p) { p.signature = Status::Failure("bad signature"); },
       {kUpdate, kDownload, "verify " + kSetup, "error Error: bad signature"}},
      {"start", [](FakePlatform& p) { p.installer.started = Status::Failure("cannot start"); },
       {kUpdate, kDownload, "verify " + kSetup, "run " + kSetup, "error Error: cannot start"}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.installed.version = "93.1.0.0";
    c.fail(platform);
    const Status status = CheckRuntime(platform, WebView2Product());
    EXPECT_FALSE(status) << c.name;
    EXPECT_EQ(platform.steps, c.steps) << c.name;
    // What follows the "error Error: " prefix must equal the Status message, for example "no
    // network", so the user and the caller get the same reason.
    EXPECT_EQ(status.message(), platform.steps.back().substr(std::string("error Error: ").size()));
  }
}

TEST(CheckRuntime, AnInstallerThatFailsKeepsTheFileAndEndsWithTheFailedText) {
  FakePlatform platform;
  // Here the installer starts but ends with a nonzero exit status. The platform supplies no text
  // for this, so the message is the check's own, unlike the failures above, whose messages are
  // passed through.
  platform.installer.exitStatus = 3;
  const Status status = CheckRuntime(platform, WebView2Product());
  EXPECT_FALSE(status);
  EXPECT_EQ(status.message(), "The runtime failed to install correctly. Please try again.");
  EXPECT_EQ(platform.steps.back(),
            "error Error: The runtime failed to install correctly. Please try again.");
  EXPECT_EQ(platform.steps.size(), 5u);  // asked, downloaded, verified, ran, error box
}

// A runtime whose loader compares versions itself: its answer decides, not the four numbers.
class LoaderComparingPlatform : public FakePlatform {
 public:
  // Left empty, it means that the loader could not compare the version, which ends the check with
  // an error and not with a fallback to the four numbers.
  std::optional<bool> comparison;
  std::vector<std::string> compared;
  // Records into its own list, so that steps can still be tested for being empty.
  std::optional<bool> MeetsMinimum(const std::string& version,
                                   const RuntimeVersion& minimum) override {
    compared.push_back(version + " >= " + ToString(minimum));
    return comparison;
  }
};

TEST(CheckRuntime, APlatformsOwnComparisonDecides) {
  LoaderComparingPlatform newer;
  newer.installed.version = "1.0.0.0";
  newer.comparison = true;
  EXPECT_TRUE(CheckRuntime(newer, WebView2Product()));
  EXPECT_EQ(newer.compared, std::vector<std::string>{"1.0.0.0 >= 94.0.992.31"});
  EXPECT_TRUE(newer.steps.empty());

  LoaderComparingPlatform older;
  older.installed.version = "200.0.0.0";
  older.comparison = false;
  older.pressOk = false;
  EXPECT_EQ(CheckRuntime(older, WebView2Product()).message(), "WebView2 runtime not installed");
  EXPECT_EQ(older.steps, std::vector<std::string>{kUpdate});

  // No comparison is set, so the check reports the version as unreadable although its four numbers
  // would meet the minimum.
  LoaderComparingPlatform unreadable;
  unreadable.installed.version = "94.0.992.31";
  EXPECT_EQ(CheckRuntime(unreadable, WebView2Product()).message(),
            "unreadable runtime version '94.0.992.31'");
  EXPECT_TRUE(unreadable.steps.empty());
}

// Either the read itself fails, and its message is passed on unchanged, or the read succeeds with
// a text that does not parse. Neither case may be taken for a missing runtime, which would lead to
// the install question.
TEST(CheckRuntime, AnUnreadableVersionEndsTheCheckWithoutAQuestion) {
  FakePlatform read;
  read.installed.status = Status::Failure("registry unreadable");
  EXPECT_EQ(CheckRuntime(read, WebView2Product()).message(), "registry unreadable");

  FakePlatform garbled;
  garbled.installed.version = "ninety-four";
  EXPECT_FALSE(CheckRuntime(garbled, WebView2Product()));
  EXPECT_TRUE(read.steps.empty());
  EXPECT_TRUE(garbled.steps.empty());
}

// This product has no download step, so the error box is the single step. The box and the Status
// carry different texts, and both show the found version filled to four numbers, 2.38.1 as
// 2.38.1.0.
TEST(CheckRuntime, AnOldWebKitGtkIsReportedInABoxWithoutAnInstaller) {
  FakePlatform platform;
  platform.installed.version = "2.38.1";
  const Status status = CheckRuntime(platform, WebKitGtkProduct({{2, 40, 0, 0}}));
  EXPECT_EQ(status.message(), "WebKitGTK runtime 2.40.0.0 or later required (found 2.38.1.0)");
  ASSERT_EQ(platform.steps.size(), 1u);
  EXPECT_EQ(platform.steps[0],
            "error Missing Requirements: WebKitGTK 2.40.0.0 or later is required, but this "
            "system has 2.38.1.0. Please update the WebKitGTK packages (libwebkit2gtk-4.1) and "
            "start the program again.");

  FakePlatform current;
  // Passes at the second number, 50 against 40.
  current.installed.version = "2.50.6";
  EXPECT_TRUE(CheckRuntime(current, WebKitGtkProduct({{2, 40, 0, 0}})));
}

}  // namespace
}  // namespace shell::desktop
