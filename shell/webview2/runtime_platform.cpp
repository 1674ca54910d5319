/*
 * Carries out the Windows side of the runtime check: asking the user, fetching the installer,
 * checking its signature and running it. Message boxes, version questions and the signature check
 * go through the functions in system_, while the download, the process and the file removal call
 * Windows directly. RealRuntimeSystem leaves the two version functions null, so they have to be
 * filled in before InstalledVersion or MeetsMinimum is called.
 */
#include "shell/webview2/runtime_platform.hpp"

// wintrust.h and softpub.h need windows.h first.
#include <softpub.h>
#include <urlmon.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "base/windows_text.hpp"
#include "shell/webview2/wide_text.hpp"

namespace shell::webview2 {
namespace {

using base::Status;

// The subject name of the certificate that signed the file the trust state describes.
std::wstring SignerName(HANDLE state) {
  // These structures belong to the trust state, so the name has to be copied out before that state
  // is closed.
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  CRYPT_PROVIDER_SGNR* signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain) return {};
  // The chain starts with the signer's own certificate; its issuers follow.
  const CERT_CONTEXT* certificate = signer->pasCertChain[0].pCert;
  // The first call only measures, counting the final NUL: a three-letter name gives 4, and the
  // string is cut back to 3 after the second call.
  const DWORD size =
      CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  std::wstring name(size, L'\0');
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
  if (!name.empty()) name.pop_back();  // the final NUL
  return name;
}

}  // namespace

Status VerifyVendorSignature(const std::string& path, std::wstring_view vendor) {
  // fileInfo keeps a bare pointer into this string, so it has to outlive both WinVerifyTrust
  // calls.
  const std::wstring file = base::Utf16Of(path);
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof trust;
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG verdict = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  // The signer is read only after a good verdict, and before the state is closed below.
  const std::wstring signer = verdict == ERROR_SUCCESS ? SignerName(trust.hWVTStateData) : L"";
  // The verify call leaves its state open whatever the verdict, and this second call frees it. Its
  // own result is ignored; `verdict` keeps the first one.
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  if (verdict != ERROR_SUCCESS) {
    return Status::Failure("The downloaded installer has no valid signature: " +
                           SystemMessage(verdict));
  }
  // The names must match exactly, including case.
  if (signer != vendor) {
    return Status::Failure("The downloaded installer is signed by " + base::Utf8Of(signer) +
                           ", not by " + base::Utf8Of(vendor));
  }
  return Status::Ok();
}

RuntimeSystem RealRuntimeSystem() {
  return {
      .installedVersion = nullptr,
      .atLeast = nullptr,
      .messageBox =
          [](const std::wstring& caption, const std::wstring& text, UINT style) {
            // MessageBoxW takes the text before the caption, the reverse of this function's order.
            return MessageBoxW(nullptr, text.c_str(), caption.c_str(), style);
          },
      .verifySignature = [](const std::string& path) {
        return VerifyVendorSignature(path, kRuntimeVendor);
      },
  };
}

std::optional<bool> WindowsRuntimePlatform::MeetsMinimum(const std::string& version,
                                                         const desktop::RuntimeVersion& minimum) {
  return system_.atLeast(version, desktop::ToString(minimum));
}

bool WindowsRuntimePlatform::AskOkCancel(const std::string& caption, const std::string& text) {
  // Any result but IDOK, including a failure to show the box, counts as a refusal.
  return system_.messageBox(base::Utf16Of(caption), base::Utf16Of(text), MB_OKCANCEL | MB_TASKMODAL) == IDOK;
}

void WindowsRuntimePlatform::ShowError(const std::string& caption, const std::string& text) {
  system_.messageBox(base::Utf16Of(caption), base::Utf16Of(text), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::string WindowsRuntimePlatform::TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so only
  // lengths from 1 to MAX_PATH are real paths; otherwise the result is empty.
  return length > 0 && length <= MAX_PATH ? base::Utf8Of({folder, length}) : std::string();
}

Status WindowsRuntimePlatform::Download(const std::string& url, const std::string& path) {
  const HRESULT result =
      URLDownloadToFileW(nullptr, base::Utf16Of(url).c_str(), base::Utf16Of(path).c_str(), 0, nullptr);
  if (FAILED(result)) {
    return Status::Failure("The WebView2 runtime installer could not be downloaded: " +
                           SystemMessage(result));
  }
  return Status::Ok();
}

Status WindowsRuntimePlatform::VerifySignature(const std::string& path) {
  return system_.verifySignature(path);
}

desktop::InstallerRun WindowsRuntimePlatform::RunInstaller(const std::string& path) {
  const std::wstring file = base::Utf16Of(path);
  // The quotes keep a path with spaces in one piece, and the string is not const because
  // CreateProcessW may write to its command line.
  std::wstring commandLine = L"\"" + file + L"\"";  // no arguments
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  desktop::InstallerRun run;
  if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    run.started = Status::Failure("The WebView2 runtime installer could not be started: " +
                                  LastErrorMessage());
    return run;
  }
  // Blocks the calling thread until the installer ends, with no time limit.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Codes above the int range turn negative: 0x80070005 becomes -2147024891.
  run.exitStatus = static_cast<int>(exitCode);
  return run;
}

void WindowsRuntimePlatform::RemoveFile(const std::string& path) { DeleteFileW(base::Utf16Of(path).c_str()); }

}  // namespace shell::webview2
