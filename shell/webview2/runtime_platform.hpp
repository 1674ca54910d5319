#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/desktop/runtime_check.hpp"

namespace shell::webview2 {

// What the runtime check asks of the system, as functions so that tests can stand in for the
// parts that cannot run here (an installed runtime, a person at the message boxes, a file
// signed by the runtime's vendor). RealRuntimeSystem() gives the real ones but the loader's.
struct RuntimeSystem {
  std::function<desktop::InstalledRuntime()> installedVersion;
  // Whether the installed version is the minimum or later, by the loader's comparison.
  std::function<std::optional<bool>(const std::string& version, const std::string& minimum)>
      atLeast;
  // MessageBoxW owned by no window: the button pressed (IDOK, IDCANCEL, ...).
  std::function<int(const std::wstring& caption, const std::wstring& text, UINT style)>
      messageBox;
  std::function<base::Status(const std::string& path)> verifySignature;
};

// The name a trusted runtime installer's signing certificate carries.
inline constexpr std::wstring_view kRuntimeVendor = L"Microsoft Corporation";

// Message boxes, the download, WinVerifyTrust with the vendor's name. The version query and
// comparison are left empty: the loader gives them (Loader::InstalledVersion, AtLeast).
RuntimeSystem RealRuntimeSystem();

// The check's platform on Windows: the download into the user's temporary folder
// (URLDownloadToFileW), the signature check, CreateProcessW and the wait for the installer.
class WindowsRuntimePlatform : public desktop::RuntimePlatform {
 public:
  explicit WindowsRuntimePlatform(RuntimeSystem system) : system_(std::move(system)) {}

  desktop::InstalledRuntime InstalledVersion() override { return system_.installedVersion(); }
  std::optional<bool> MeetsMinimum(const std::string& version,
                                   const desktop::RuntimeVersion& minimum) override;
  bool AskOkCancel(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  std::string TemporaryFolder() override;
  base::Status Download(const std::string& url, const std::string& path) override;
  base::Status VerifySignature(const std::string& path) override;
  desktop::InstallerRun RunInstaller(const std::string& path) override;
  void RemoveFile(const std::string& path) override;

 private:
  RuntimeSystem system_;
};

// WinVerifyTrust on `path`, then the leaf certificate's subject must be `vendor`.
base::Status VerifyVendorSignature(const std::string& path, std::wstring_view vendor);

}  // namespace shell::webview2
