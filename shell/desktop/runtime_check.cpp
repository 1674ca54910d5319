/*
 * Decides whether the installed web runtime is new enough and, if not, tells the user or offers to
 * install it. CheckRuntime drives the steps: it asks the platform for the version, compares it
 * with the product's minimum, and fills the product's texts. With an installer and the user's
 * consent it goes on to DownloadAndInstall; otherwise it returns a failure. Dialogs, downloads and
 * processes all go through RuntimePlatform.
 */
#include "shell/desktop/runtime_check.hpp"

#include <charconv>

namespace shell::desktop {
namespace {

using base::Status;

// The search resumes after the inserted value, so a value that contains `name` cannot make it
// loop. `name` must not be empty.
std::string ReplaceAll(std::string text, std::string_view name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

// `found` is the installed version's text, shown as its four numbers when it reads as one.
std::string FillPlaceholders(const std::string& text, const RuntimeProduct& product,
                             const std::optional<std::string>& found) {
  std::string shown = "none";
  if (found) {
    const std::optional<RuntimeVersion> parsed = ParseRuntimeVersion(*found);
    // Text that does not parse is shown as it was found.
    shown = parsed ? ToString(*parsed) : *found;
  }
  // The found text goes in last because it may be arbitrary: a "{minimum}" inside it stays as it
  // is.
  return ReplaceAll(ReplaceAll(text, "{minimum}", ToString(product.minimum)), "{found}", shown);
}

// Returns the status it was given, so a caller can show and return a failure in one expression.
Status ShowFailure(RuntimePlatform& platform, Status status) {
  platform.ShowError(std::string(kErrorCaption), status.message());
  return status;
}

Status DownloadAndInstall(RuntimePlatform& platform, const RuntimeInstaller& installer) {
  std::string folder = platform.TemporaryFolder();
  // Either kind of slash counts as a separator. An empty folder stays empty, which leaves a path
  // relative to the current directory.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::string path = folder + installer.fileName;
  if (Status s = platform.Download(installer.url, path); !s) return ShowFailure(platform, s);
  // Must stay between the download and the run, so that a file failing the check is never started.
  if (Status s = platform.VerifySignature(path); !s) return ShowFailure(platform, s);
  const InstallerRun run = platform.RunInstaller(path);
  // The exit status is looked at only once the installer is known to have started.
  if (!run.started) return ShowFailure(platform, run.started);
  if (run.exitStatus != 0) {
    return ShowFailure(platform, Status::Failure(std::string(kInstallFailedText)));
  }
  platform.RemoveFile(path);
  return Status::Ok();
}

}  // namespace

std::optional<RuntimeVersion> ParseRuntimeVersion(std::string_view text) {
  text = text.substr(0, text.find(' '));
  RuntimeVersion version;
  for (size_t i = 0; i < version.parts.size(); ++i) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, version.parts[i]);
    // Catches an empty part, as in "94..1" or a trailing dot, and a number too large for its part.
    if (error != std::errc() || next == text.data()) return std::nullopt;
    // Fewer numbers than parts are accepted; the parts not reached keep their initial values.
    if (next == end) return version;
    if (*next != '.') return std::nullopt;
    text.remove_prefix(next - text.data() + 1);
  }
  return std::nullopt;  // a fifth number
}

std::string ToString(const RuntimeVersion& version) {
  std::string text;
  for (uint64_t part : version.parts) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

RuntimeProduct WebView2Product() {
  return {
      .minimum = {{94, 0, 992, 31}},
      .updateQuestion = "The WebView2 runtime needs updating. Press Ok to download and install. "
                        "Note: The installer will download silently so please wait.",
      .installQuestion = "The WebView2 runtime is required. Press Ok to download and install. "
                         "Note: The installer will download silently so please wait.",
      .declinedError = "WebView2 runtime not installed",
      .installer = RuntimeInstaller{"https://go.microsoft.com/fwlink/p/?LinkId=2124703",
                                    "MicrosoftEdgeWebview2Setup.exe"},
  };
}

RuntimeProduct WebKitGtkProduct(const RuntimeVersion& minimum) {
  return {
      .minimum = minimum,
      .updateQuestion = "WebKitGTK {minimum} or later is required, but this system has {found}. "
                        "Please update the WebKitGTK packages (libwebkit2gtk-4.1) and start "
                        "the program again.",
      .installQuestion = "WebKitGTK {minimum} or later is required. Please install the "
                         "WebKitGTK packages (libwebkit2gtk-4.1).",
      .declinedError = "WebKitGTK runtime {minimum} or later required (found {found})",
      .installer = std::nullopt,
  };
}

// Three outcomes: nullopt means the version could not be read, which CheckRuntime reports as a
// failure instead of treating it as too old.
std::optional<bool> RuntimePlatform::MeetsMinimum(const std::string& version,
                                                  const RuntimeVersion& minimum) {
  const std::optional<RuntimeVersion> found = ParseRuntimeVersion(version);
  if (!found) return std::nullopt;
  return *found >= minimum;
}

Status CheckRuntime(RuntimePlatform& platform, const RuntimeProduct& product) {
  const InstalledRuntime installed = platform.InstalledVersion();
  // Not knowing the version is an error of its own, returned without a dialog; it differs from
  // success with no version, which means nothing is installed.
  if (!installed.status) return installed.status;
  const std::optional<std::string>& found = installed.version;
  if (found) {
    const std::optional<bool> meets = platform.MeetsMinimum(*found, product.minimum);
    if (!meets) return Status::Failure("unreadable runtime version '" + *found + "'");
    if (*meets) return Status::Ok();
  }
  const std::string question =
      FillPlaceholders(found ? product.updateQuestion : product.installQuestion, product, found);
  // With nothing installed, "{found}" becomes "none".
  const std::string declined = FillPlaceholders(product.declinedError, product, found);
  // Without an installer the text is only shown, as the user has to install the packages; there is
  // nothing to confirm.
  if (!product.installer) {
    platform.ShowError(std::string(kMissingCaption), question);
    return Status::Failure(declined);
  }
  if (!platform.AskOkCancel(std::string(kMissingCaption), question)) {
    return Status::Failure(declined);
  }
  return DownloadAndInstall(platform, *product.installer);
}

}  // namespace shell::desktop
