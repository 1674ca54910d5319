#include <windows.h>

#include <random>

#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/windows_text.hpp"

namespace base {
namespace {

// Our own readers let a replace or a removal go ahead while they hold a file open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Status SystemFailure(std::string_view operation, std::string_view path, DWORD error) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += SystemErrorText(error);
  return Status::Failure(std::move(text));
}

// Closes the handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes now; false when closing failed.
  bool Close() {
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

HANDLE Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(Utf16Of(path).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(const std::string& path) {
  // Backup semantics: a folder opens too, so that it can be told apart.
  Handle file(Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  return information;
}

bool IsRegularFile(const BY_HANDLE_FILE_INFORMATION& information) {
  return (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

// A new file beside `target`, open for writing, that no one else may open meanwhile.
HANDLE CreateTemporary(const std::string& target, std::string& temporary) {
  static thread_local std::mt19937_64 random(std::random_device{}());
  const std::string prefix = JoinPath(FolderOf(target), "." + FileNameOf(target) + ".tmp-");
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[8];
    const unsigned value = static_cast<unsigned>(random()) & 0xffffff;
    for (int i = 5; i >= 0; --i) suffix[5 - i] = "0123456789abcdef"[(value >> (4 * i)) & 0xf];
    suffix[6] = '\0';
    temporary = prefix + suffix;
    const HANDLE file = CreateFileW(Utf16Of(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Writes, flushes and closes the open temporary file; on failure closes it too.
Status FillTemporary(Handle& file, const std::string& path, std::string_view data) {
  DWORD error = 0;
  std::string_view operation;
  if (!WriteAll(file.get(), data)) error = GetLastError(), operation = "write";
  else if (!FlushFileBuffers(file.get())) error = GetLastError(), operation = "sync";
  if (!file.Close() && error == 0) error = GetLastError(), operation = "close";
  return error == 0 ? Status::Ok() : SystemFailure(operation, path, error);
}

}  // namespace

// Write a temporary file beside the target, flush it, and move it over the target in one
// step. A replace that the system refuses (another program holds the old file open without
// sharing its removal) leaves the old file as it was and removes the temporary one.
Status WriteFileAtomically(const std::string& path, std::string_view data) {
  std::string temporary;
  Handle file(CreateTemporary(path, temporary));
  if (!file.valid()) return SystemFailure("open", path, GetLastError());
  Status filled = FillTemporary(file, path, data);
  if (filled.ok() && !MoveFileExW(Utf16Of(temporary).c_str(), Utf16Of(path).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    filled = SystemFailure("rename", temporary + " " + path, GetLastError());
  }
  if (!filled.ok()) DeleteFileW(Utf16Of(temporary).c_str());
  return filled;
}

Status ReadWholeFile(const std::string& path, std::string& contents) {
  contents.clear();
  Handle file(Open(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) return SystemFailure("open", path, GetLastError());
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) contents.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      contents.clear();
      return SystemFailure("read", path, GetLastError());
    }
    if (got == 0) break;
    contents.append(buffer, got);
  }
  return Status::Ok();
}

bool PathExists(const std::string& path) {
  return GetFileAttributesW(Utf16Of(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PathMissing(const std::string& path) {
  if (PathExists(path)) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::optional<uint64_t> RegularFileSize(const std::string& path) {
  const auto information = InformationOf(path);
  if (!information || !IsRegularFile(*information)) return std::nullopt;
  return Join(information->nFileSizeHigh, information->nFileSizeLow);
}

bool CreateNewPrivateFile(const std::string& path) {
  Handle file(Open(path, GENERIC_WRITE, CREATE_NEW));
  return file.valid();
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Utf16Of(path).c_str()) != 0; }

Status RenameFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(Utf16Of(from).c_str(), Utf16Of(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return SystemFailure("rename", from + " " + to, GetLastError());
  }
  return Status::Ok();
}

// Without MOVEFILE_REPLACE_EXISTING, which folders do not take.
Status MoveFolder(const std::string& from, const std::string& to) {
  if (!MoveFileExW(Utf16Of(from).c_str(), Utf16Of(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return SystemFailure("rename", from + " " + to, GetLastError());
  }
  return Status::Ok();
}

// A folder's entries are written through by the file system itself.
void FlushFolder(const std::string&) {}

// The profile's folders are its user's alone already: no access rules are set here.
Status CreatePrivateFolders(const std::string& path) {
  const std::filesystem::path native = NativePath(path);
  std::filesystem::path folder = native.root_path();
  for (const std::filesystem::path& part : native.relative_path()) {
    folder /= part;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return SystemFailure("mkdir", Utf8Path(folder), GetLastError());
    }
  }
  return Status::Ok();
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const auto information = InformationOf(path);
  if (!information || !IsRegularFile(*information)) return std::nullopt;
  const FILETIME written = information->ftLastWriteTime;
  // FILETIME counts 100-nanosecond ticks.
  const auto modified = static_cast<int64_t>(Join(written.dwHighDateTime, written.dwLowDateTime) * 100);
  return FileIdentity{information->dwVolumeSerialNumber,
                      Join(information->nFileIndexHigh, information->nFileIndexLow),
                      Join(information->nFileSizeHigh, information->nFileSizeLow), modified, 0};
}

std::optional<std::time_t> ModifiedTime(const std::string& path) {
  const auto information = InformationOf(path);
  if (!information || !IsRegularFile(*information)) return std::nullopt;
  const FILETIME written = information->ftLastWriteTime;
  // FILETIME counts 100-nanosecond ticks from 1601; 11,644,473,600 seconds lie before 1970.
  const uint64_t seconds = Join(written.dwHighDateTime, written.dwLowDateTime) / 10'000'000;
  return static_cast<std::time_t>(static_cast<int64_t>(seconds) - 11'644'473'600);
}

std::optional<std::string> ReadFileAt(const std::string& path, uint64_t offset, size_t length) {
  Handle file(Open(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) return std::nullopt;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  std::string bytes(length, '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(length), &got, &at)) {
    if (GetLastError() != ERROR_HANDLE_EOF) return std::nullopt;
    got = 0;
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace base
