#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.hpp"

namespace shell::desktop {

// A runtime version of up to four numbers, compared one after the other as numbers.
struct RuntimeVersion {
  std::array<uint64_t, 4> parts{};

  auto operator<=>(const RuntimeVersion&) const = default;
};

// "94.0.992.31", also with fewer numbers (missing ones are 0) or a channel name after a
// space ("100.0.1185.0 dev"). Anything else gives nothing.
std::optional<RuntimeVersion> ParseRuntimeVersion(std::string_view text);
std::string ToString(const RuntimeVersion& version);

// What the installed runtime reports: a version text, or none installed, or a read failure.
struct InstalledRuntime {
  base::Status status = base::Status::Ok();
  std::optional<std::string> version;
};

struct InstallerRun {
  base::Status started = base::Status::Ok();
  int exitStatus = 0;
};

// The system services the check uses; faked in tests.
class RuntimePlatform {
 public:
  virtual ~RuntimePlatform() = default;
  virtual InstalledRuntime InstalledVersion() = 0;
  // Whether an installed `version` is `minimum` or later; nothing when it cannot be read. By
  // default the four numbers are compared one after the other (ParseRuntimeVersion); a
  // runtime whose loader compares versions itself answers with that.
  virtual std::optional<bool> MeetsMinimum(const std::string& version,
                                           const RuntimeVersion& minimum);
  // A question box with OK and Cancel, owned by no window; true for OK.
  virtual bool AskOkCancel(const std::string& caption, const std::string& text) = 0;
  // A box with an error icon and an OK button.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  virtual std::string TemporaryFolder() = 0;
  virtual base::Status Download(const std::string& url, const std::string& path) = 0;
  virtual base::Status VerifySignature(const std::string& path) = 0;
  virtual InstallerRun RunInstaller(const std::string& path) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
};

// Where the runtime's bootstrap installer comes from.
struct RuntimeInstaller {
  std::string url;
  std::string fileName;  // in the temporary folder
};

// The runtime a shell needs. The texts may name "{minimum}" and "{found}".
struct RuntimeProduct {
  RuntimeVersion minimum;
  std::string updateQuestion;   // an older version is installed
  std::string installQuestion;  // none is installed
  std::string declinedError;    // the user said no, or there is nothing to offer
  // Without an installer the question is shown as an error and the check fails.
  std::optional<RuntimeInstaller> installer;
};

inline constexpr std::string_view kMissingCaption = "Missing Requirements";
inline constexpr std::string_view kErrorCaption = "Error";
inline constexpr std::string_view kInstallFailedText =
    "The runtime failed to install correctly. Please try again.";

// The Edge WebView2 runtime as the Windows shell checks it.
RuntimeProduct WebView2Product();
// WebKitGTK: it comes with the system, so a version below `minimum` can only be reported.
RuntimeProduct WebKitGtkProduct(const RuntimeVersion& minimum);

// Passes when the installed runtime is recent enough, or once its installer has run
// successfully. A failed installer ends the check with kInstallFailedText.
base::Status CheckRuntime(RuntimePlatform& platform, const RuntimeProduct& product);

}  // namespace shell::desktop
