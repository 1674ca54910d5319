#pragma once

#include "shell/desktop/runtime_check.hpp"

namespace shell::gtk {

// The oldest WebKitGTK the host runs on (its newest calls, such as
// webkit_web_view_evaluate_javascript, came with 2.40).
inline constexpr desktop::RuntimeVersion kMinimumWebKitGtk{{2, 40, 0, 0}};

// The runtime check's system services on Linux: the version of the WebKitGTK library in use
// and GTK message boxes. WebKitGTK comes with the system's packages, so the installer steps
// are never offered; they fail with an explanation if ever asked.
class WebKitRuntimePlatform : public desktop::RuntimePlatform {
 public:
  desktop::InstalledRuntime InstalledVersion() override;
  bool AskOkCancel(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  std::string TemporaryFolder() override;
  base::Status Download(const std::string& url, const std::string& path) override;
  base::Status VerifySignature(const std::string& path) override;
  desktop::InstallerRun RunInstaller(const std::string& path) override;
  void RemoveFile(const std::string& path) override;
};

}  // namespace shell::gtk
