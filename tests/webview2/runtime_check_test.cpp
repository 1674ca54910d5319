// The runtime check on Windows: the shared check over the Windows platform, with the real
// loader's version comparison, the real download, signature check and installer start, and
// seams for what cannot be had here (an installed runtime, a person at the message boxes, a
// file signed by the runtime's vendor).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/windows_text.hpp"
#include "shell/desktop/runtime_check.hpp"
#include "shell/webview2/loader.hpp"
#include "shell/webview2/runtime_platform.hpp"
#include "shell/webview2/wide_text.hpp"

namespace shell::webview2 {
namespace {

using base::Status;
namespace fs = std::filesystem;

// Compared whole with what the boxes show, so a changed word in the shell's text must be changed
// here too. This one is for a runtime that is too old, the next for none at all.
const std::wstring kUpdate =
    L"The WebView2 runtime needs updating. Press Ok to download and install. Note: The "
    L"installer will download silently so please wait.";
const std::wstring kInstall =
    L"The WebView2 runtime is required. Press Ok to download and install. Note: The installer "
    L"will download silently so please wait.";
const std::wstring kFailedInstall = L"The runtime failed to install correctly. Please try again.";

struct Box {
  std::wstring caption;
  std::wstring text;
  UINT style;
};

fs::path Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const fs::path exe(std::wstring(self, GetModuleFileNameW(nullptr, self, MAX_PATH)));
  return exe.parent_path() / name;
}

std::string FileUrl(const fs::path& path) {
  std::string url = "file:///" + base::Utf8Of(path.wstring());
  for (char& c : url) c = c == '\\' ? '/' : c;
  return url;
}

// An empty value removes the variable. The change is made in the Windows environment block, which
// started programs inherit; this process's own getenv works on the C runtime's copy and does not
// see it.
void SetVariable(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

class RuntimeCheckOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loader_.Load(Loader::BesideExecutable())) << "WebView2Loader.dll beside the test";
    // The static keeps the first test's answer. Asked again in a later test, the system would
    // answer with the folder set through TMP below, and each test's folder would be nested in the
    // last one's.
    static const fs::path systemTemp = fs::temp_directory_path();  // before TMP is changed
    temp_ = systemTemp / ("tallowin-check-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(temp_);
    SetVariable(L"TMP", temp_.wstring() + L"\\");
    // Variables outlive a test within the process, so an exit status set by an earlier test is
    // cleared here.
    SetVariable(L"TALLOWIN_STAND_IN_EXIT", L"");
    SetVariable(L"TALLOWIN_STAND_IN_MARK", (temp_ / L"ran").wstring());
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a file that is still held open does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(temp_, ignored);
  }

  // The check with the loader's comparison, `installed` as the version query's answer and
  // `button` pressed on every box; the signature check is the real one unless `signed_`.
  Status Check(desktop::InstalledRuntime installed, int button = IDCANCEL) {
    // Each call builds a new platform from the real system and replaces single functions in it.
    // The replacements hold `this`, which is sound because the platform ends with the call. Boxes
    // add up in `boxes_` across calls, so tests that loop clear it first.
    RuntimeSystem system = RealRuntimeSystem();
    system.installedVersion = [installed] { return installed; };
    system.atLeast = [this](const std::string& version, const std::string& minimum) {
      return loader_.AtLeast(version, minimum);
    };
    system.messageBox = [this, button](const std::wstring& caption, const std::wstring& text,
                                       UINT style) {
      boxes_.push_back({caption, text, style});
      return button;
    };
    if (signed_) system.verifySignature = [](const std::string&) { return Status::Ok(); };
    WindowsRuntimePlatform platform(std::move(system));
    return desktop::CheckRuntime(platform, product_);
  }

  static desktop::InstalledRuntime Version(const char* text) { return {.version = text}; }
  fs::path Setup() const { return temp_ / L"MicrosoftEdgeWebview2Setup.exe"; }
  void DownloadFrom(const fs::path& source) { product_.installer->url = FileUrl(source); }

  Loader loader_;
  fs::path temp_;
  desktop::RuntimeProduct product_ = desktop::WebView2Product();
  bool signed_ = false;
  std::vector<Box> boxes_;
};

TEST_F(RuntimeCheckOnWindows, TheMinimumOrLaterPassesWithoutAQuestion) {
  for (const char* version : {"94.0.992.31", "94.0.992.100", "120.0.2210.91"}) {
    EXPECT_TRUE(Check(Version(version))) << version;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RuntimeCheckOnWindows, CancelOnEitherQuestionEndsWithNotInstalled) {
  struct Case {
    std::optional<std::string> version;
    // The first version is one below the minimum in its last part; the second has a larger second
    // part but a smaller first one.
    std::wstring question;
  } cases[] = {{"94.0.992.30", kUpdate}, {"93.1.0.0", kUpdate}, {std::nullopt, kInstall}};
  for (const Case& c : cases) {
    boxes_.clear();
    const Status status = Check({.version = c.version});
    EXPECT_EQ(status.message(), "WebView2 runtime not installed");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, L"Missing Requirements");
    EXPECT_EQ(boxes_[0].text, c.question);
    // The mask leaves just the bits that choose the buttons, so the icon of the question is not
    // fixed by this test.
    EXPECT_EQ(boxes_[0].style & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
  }
}

TEST_F(RuntimeCheckOnWindows, AVersionThatCannotBeReadEndsWithItsText) {
  // The failed status has to be looked at before the version: a missing version alone means no
  // runtime and would bring up the install question.
  const Status status =
      Check({.status = Status::Failure("cannot read the WebView2 runtime's version: Access denied"),
             .version = std::nullopt});
  EXPECT_EQ(status.message(), "cannot read the WebView2 runtime's version: Access denied");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RuntimeCheckOnWindows, EachFailingStepShowsItsTextInAnErrorBox) {
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the download reads it.
  std::ofstream(temp_ / L"notes.txt") << "not a program";
  const fs::path unsignedProgram = Beside(L"installer_stand_in.exe");
  struct Case {
    // Each case gets one step further than the last: no listener is expected at the first address,
    // the second file arrives but is unsigned, and the third has its signature waved through but
    // is no program.
    const char* name;
    std::string url;
    bool signedFile;
    std::string textStart;
  } cases[] = {
      {"download", "http://127.0.0.1:9/MicrosoftEdgeWebview2Setup.exe", false,
       "The WebView2 runtime installer could not be downloaded: "},
      {"signature", FileUrl(unsignedProgram), false,
       "The downloaded installer has no valid signature: "},
      {"start", FileUrl(temp_ / L"notes.txt"), true,
       "The WebView2 runtime installer could not be started: "},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    product_.installer->url = c.url;
    signed_ = c.signedFile;
    const Status status = Check(Version("93.1.0.0"), IDOK);
    EXPECT_FALSE(status) << c.name;
    // Only the start is compared, since what follows is the reason, which varies with the system.
    EXPECT_TRUE(status.message().starts_with(c.textStart)) << c.name << ": " << status.message();
    // The first box is the question, answered with OK; the second is the error.
    ASSERT_EQ(boxes_.size(), 2u) << c.name;
    EXPECT_EQ(boxes_[1].caption, L"Error");
    EXPECT_EQ(boxes_[1].text, base::Utf16Of(status.message()));
    EXPECT_EQ(boxes_[1].style & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_OK | MB_ICONERROR));
  }
  // The signature case downloads a program that would leave this mark, so its absence shows that a
  // refused file is not started.
  EXPECT_FALSE(fs::exists(temp_ / L"ran"));
}

TEST_F(RuntimeCheckOnWindows, AnInstallerThatFailsShowsTheFailedInstallText) {
  DownloadFrom(Beside(L"installer_stand_in.exe"));
  signed_ = true;
  // The mark checked below tells this apart from an installer that never started: it ran, and its
  // exit status 3 made the check fail.
  SetVariable(L"TALLOWIN_STAND_IN_EXIT", L"3");
  const Status status = Check(Version("93.1.0.0"), IDOK);
  EXPECT_EQ(status.message(), base::Utf8Of(kFailedInstall));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].caption, L"Error");
  EXPECT_EQ(boxes_[1].text, kFailedInstall);
  EXPECT_TRUE(fs::exists(temp_ / L"ran"));
}

TEST_F(RuntimeCheckOnWindows, OkDownloadsIntoTheTemporaryFolderRunsTheInstallerAndRemovesIt) {
  // A file at the target path also gives the last check its meaning: it exists beforehand, so
  // finding it gone shows it was removed.
  std::ofstream(Setup()) << "an older, longer download that must be replaced whole";
  DownloadFrom(Beside(L"installer_stand_in.exe"));
  signed_ = true;
  EXPECT_TRUE(Check({}, IDOK));
  EXPECT_EQ(boxes_.size(), 1u);  // the question only
  EXPECT_TRUE(fs::exists(temp_ / L"ran"));
  EXPECT_FALSE(fs::exists(Setup()));
}

TEST(VendorSignature, AnUnsignedFileIsRefused) {
  const Status status =
      VerifyVendorSignature(base::Utf8Of(Beside(L"installer_stand_in.exe").wstring()), kRuntimeVendor);
  EXPECT_FALSE(status);
  EXPECT_TRUE(status.message().starts_with("The downloaded installer has no valid signature: "))
      << status.message();
}

TEST(Loader, MissingDllIsAClearFailure) {
  Loader loader;
  // The folder does not exist, so the load fails whatever lies beside the test.
  const Status status = loader.Load(Beside(L"no-such-folder\\WebView2Loader.dll").wstring());
  EXPECT_FALSE(status);
  EXPECT_TRUE(status.message().starts_with("cannot load WebView2Loader.dll: ")) << status.message();
}

TEST(Loader, ReportsNoRuntimeWhereNoneIsInstalled) {
  Loader loader;
  ASSERT_TRUE(loader.Load(Loader::BesideExecutable()));
  // Having no runtime is an answer, not a failure: the status is good and the version is empty. On
  // a machine with the runtime installed this test fails.
  const desktop::InstalledRuntime installed = loader.InstalledVersion();
  EXPECT_TRUE(installed.status) << installed.status.message();
  EXPECT_EQ(installed.version, std::nullopt);
}

TEST(Loader, ComparesVersionsAsTheRuntimeDoes) {
  Loader loader;
  ASSERT_TRUE(loader.Load(Loader::BesideExecutable()));
  EXPECT_EQ(loader.AtLeast("94.0.992.31", "94.0.992.31"), true);
  // 1000 is more than 992 as a number, though it sorts first as text.
  EXPECT_EQ(loader.AtLeast("94.0.1000.0", "94.0.992.31"), true);
  EXPECT_EQ(loader.AtLeast("94.0.992.30", "94.0.992.31"), false);
  EXPECT_EQ(loader.AtLeast("93.1.0.0", "94.0.992.31"), false);
}

}  // namespace
}  // namespace shell::webview2
