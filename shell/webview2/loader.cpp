/*
 * Binds to the WebView2 loader DLL at run time and calls its functions through typed pointers.
 * Load has to succeed before InstalledVersion, AtLeast or CreateEnvironment is used, because they
 * call the stored pointers without a check. The DLL stays loaded until the destructor frees it.
 */
#include "shell/webview2/loader.hpp"

#include "base/windows_text.hpp"
#include "shell/webview2/wide_text.hpp"

namespace shell::webview2 {
namespace {

using base::Status;

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  // GetProcAddress hands every function out as FARPROC; the DLL's header gives the real type.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Cuts after the last slash of either kind, so "C:\app\x.dll" gives "x.dll"; a path without one is
// returned whole.
std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

Loader::~Loader() {
  if (module_) FreeLibrary(module_);
}

std::wstring Loader::BesideExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A length equal to the buffer's size means the path was cut off, so the buffer doubles, from
    // 260 to 520 characters and on, until it fits.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"WebView2Loader.dll";
}

Status Loader::Load(const std::wstring& path) {
  const std::string name = base::Utf8Of(FileName(path));
  // With this flag the DLL's own dependencies are looked for in its folder, which needs an
  // absolute path.
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return Status::Failure("cannot load " + name + ": " + LastErrorMessage());
  createEnvironment_ =
      Lookup<CreateEnvironmentFunction>(module_, "CreateCoreWebView2EnvironmentWithOptions");
  availableVersion_ =
      Lookup<VersionFunction>(module_, "GetAvailableCoreWebView2BrowserVersionString");
  compareVersions_ = Lookup<CompareFunction>(module_, "CompareBrowserVersions");
  if (!createEnvironment_ || !availableVersion_ || !compareVersions_) {
    FreeLibrary(module_);
    module_ = nullptr;
    return Status::Failure(name + " lacks the WebView2 loader's functions");
  }
  return Status::Ok();
}

desktop::InstalledRuntime Loader::InstalledVersion() const {
  LPWSTR version = nullptr;
  const HRESULT result = availableVersion_(nullptr, &version);
  desktop::InstalledRuntime installed;
  if (SUCCEEDED(result) && version) {
    installed.version = base::Utf8Of(version);
  } else if (FAILED(result) && result != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
    installed.status =
        Status::Failure("cannot read the WebView2 runtime's version: " + SystemMessage(result));
  }
  CoTaskMemFree(version);
  return installed;
}

std::optional<bool> Loader::AtLeast(const std::string& version, const std::string& minimum) const {
  int order = 0;
  if (FAILED(compareVersions_(base::Utf16Of(version).c_str(), base::Utf16Of(minimum).c_str(), &order))) {
    return std::nullopt;
  }
  return order >= 0;
}

HRESULT Loader::CreateEnvironment(
    const std::wstring& userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const {
  // A null first argument selects the installed runtime; an empty folder becomes null, which means
  // the default place.
  return createEnvironment_(nullptr, userDataFolder.empty() ? nullptr : userDataFolder.c_str(),
                            options, done);
}

}  // namespace shell::webview2
