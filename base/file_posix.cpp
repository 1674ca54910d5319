/*
 * Implements the file operations on POSIX calls, reporting failures as a Status with the system's
 * reason, as an empty optional or as false. An atomic write passes through the helpers in a fixed
 * order: resolve the link, choose the mode, fill and sync a temporary file, rename it, then sync
 * the folder. Descriptors are opened close-on-exec, so a program started meanwhile does not
 * inherit them.
 */
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace base {
namespace {

// Takes the error as an argument, so callers can save errno before a cleanup call changes it. The
// text reads like "open /a/b: Permission denied".
Status SystemFailure(std::string_view operation, std::string_view path, int error) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(error);
  return Status::Failure(std::move(text));
}

// The file a write to `path` should replace: the target of a symbolic link, so the link stays.
std::string ReplacedFile(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself where stat would follow it. A path that does not exist yet is
  // returned unchanged.
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::error_code error;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target.string();
}

// The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. Anything but
// an existing regular file gives 0600.
mode_t ModeToKeep(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return 0600;
}

// The temporary file sits in the target's own folder because rename cannot cross file systems.
// "/a/b.txt" gives "/a/.b.txt.tmp-XXXXXX"; mkostemp needs the six X at the end.
std::string TemporaryTemplate(const std::string& path) {
  const std::filesystem::path target(path);
  std::string name = "." + target.filename().string() + ".tmp-XXXXXX";
  return (target.parent_path() / name).string();
}

// One write may take less than it was given: if 60 of 100 bytes go out, the next round offers the
// last 40. An interrupted call is simply repeated.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      // A write of nothing sets no errno, so one is supplied for the caller's message; going on
      // could loop forever.
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Best effort: makes the rename itself durable.
void SyncDirectoryOf(const std::string& path) {
  std::string directory = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent, which means the current folder.
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes, flushes and closes the open temporary file; on failure closes it too.
Status FillTemporary(int fd, const std::string& path, std::string_view data, mode_t mode) {
  int error = 0;
  std::string_view operation;
  // The first step that fails skips the rest, and its errno is saved before close can overwrite
  // it.
  if (fchmod(fd, mode) != 0) error = errno, operation = "chmod";
  else if (!WriteAll(fd, data)) error = errno, operation = "write";
  else if (fsync(fd) != 0) error = errno, operation = "sync";
  // The descriptor is closed in either case, but a close error counts only when nothing failed
  // earlier.
  if (close(fd) != 0 && error == 0) error = errno, operation = "close";
  return error == 0 ? Status::Ok() : SystemFailure(operation, path, error);
}

}  // namespace

// Until the rename, `target` is untouched, so any earlier failure needs no more than removing the
// temporary file.
Status WriteFileAtomically(const std::string& path, std::string_view data) {
  const std::string target = ReplacedFile(path);
  const mode_t mode = ModeToKeep(target);
  std::string temporary = TemporaryTemplate(target);
  // mkostemp writes the chosen name over the X's in `temporary`, which the rename and unlink below
  // then use.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return SystemFailure("open", target, errno);
  Status filled = FillTemporary(fd, target, data, mode);
  // The data is synced before the rename; otherwise a crash could leave the new name on incomplete
  // content.
  if (filled.ok() && rename(temporary.c_str(), target.c_str()) != 0) {
    filled = SystemFailure("rename", temporary + " " + target, errno);
  }
  if (!filled.ok()) {
    unlink(temporary.c_str());
    return filled;
  }
  SyncDirectoryOf(target);
  return Status::Ok();
}

// `contents` is emptied first and again on a read error, so a failure never leaves part of a file
// in it.
Status ReadWholeFile(const std::string& path, std::string& contents) {
  contents.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemFailure("open", path, errno);
  struct stat info {};
  // The size is just a hint for the allocation. Reading goes on until read gives 0, so a file that
  // grows or reports size 0 is still read to its end.
  if (fstat(fd, &info) == 0 && info.st_size > 0) contents.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      contents.clear();
      return SystemFailure("read", path, error);
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return Status::Ok();
}

// stat follows links, so a link whose target is gone does not exist here.
bool PathExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Not the opposite of PathExists: when stat fails for another reason, such as a folder that may
// not be searched, both give false.
bool PathMissing(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::optional<uint64_t> RegularFileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

// O_EXCL makes the check and the creation one step: if anything already has the name, even a
// dangling link, this gives false and leaves it alone.
bool CreateNewPrivateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Removes a symbolic link itself, not its target; a missing file gives false.
bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// An existing file at `to` is replaced.
Status RenameFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return SystemFailure("rename", from + " " + to, errno);
  return Status::Ok();
}

// An existing folder at `to` is replaced only when it is empty; otherwise rename fails.
Status MoveFolder(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return SystemFailure("rename", from + " " + to, errno);
  return Status::Ok();
}

void FlushFolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

Status CreatePrivateFolders(const std::string& path) {
  // The search starts at 1 to pass over a leading slash: "/a/b/c" makes "/a", "/a/b" and "/a/b/c".
  // Folders already there are accepted and keep their bits.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return SystemFailure("mkdir", folder, errno);
    }
    if (slash == std::string::npos) return Status::Ok();
  }
}

// A file replaced by rename shows another inode, and one rewritten in place shows new times or
// another size.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto nanoseconds = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                      static_cast<uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                      nanoseconds(info.st_ctim)};
}

std::optional<std::time_t> ModifiedTime(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info.st_mtim.tv_sec;
}

// Gives fewer bytes when the file ends first: 100 bytes asked at offset 950 of a 1000-byte file
// give 50. At or past the end the result is an empty string, while nothing means a failure.
std::optional<std::string> ReadFileAt(const std::string& path, uint64_t offset, size_t length) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(length, '\0');
  ssize_t got = 0;
  do {
    got = pread(fd, bytes.data(), length, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got < 0) return std::nullopt;
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

}  // namespace base
