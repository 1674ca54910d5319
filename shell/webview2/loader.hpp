#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "WebView2.h"
#include "base/status.hpp"
#include "shell/desktop/runtime_check.hpp"

namespace shell::webview2 {

// WebView2Loader.dll, loaded at run time from the executable's own folder (never from the
// search path), so that a missing or broken DLL is a start-up failure with a clear text
// instead of a process the system refuses to start.
class Loader {
 public:
  Loader() = default;
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Loads the DLL at `path` and looks up its functions.
  base::Status Load(const std::wstring& path);
  // The DLL beside the running executable.
  static std::wstring BesideExecutable();

  // The installed runtime's version, for the user or the machine; no version when none is
  // installed; a failure when the version cannot be read for another reason.
  desktop::InstalledRuntime InstalledVersion() const;
  // Whether `version` is `minimum` or later, by the loader's own comparison; nothing when the
  // loader cannot compare them.
  std::optional<bool> AtLeast(const std::string& version, const std::string& minimum) const;
  HRESULT CreateEnvironment(const std::wstring& userDataFolder,
                            ICoreWebView2EnvironmentOptions* options,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const;

 private:
  using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
      PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using VersionFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  using CompareFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, int*);

  HMODULE module_ = nullptr;
  CreateEnvironmentFunction createEnvironment_ = nullptr;
  VersionFunction availableVersion_ = nullptr;
  CompareFunction compareVersions_ = nullptr;
};

}  // namespace shell::webview2
