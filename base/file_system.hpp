#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "base/status.hpp"

namespace base {

// Small file system questions and changes, on UTF-8 paths. Failure texts name the
// operation, the path or paths and the system's reason, as those of atomic_file.hpp do.

// True when the path's status can be read: something is there.
bool PathExists(const std::string& path);

// True when nothing is there: the path or one of its folders does not exist. A status that
// cannot be read for another reason (no access) is not "missing".
bool PathMissing(const std::string& path);

// The size of the regular file at `path`; nothing for a folder, another kind or no file.
std::optional<uint64_t> RegularFileSize(const std::string& path);

// Creates an empty file at `path` that only its owner may use; false when something is there
// already or it cannot be created.
bool CreateNewPrivateFile(const std::string& path);

// Removes the file at `path`; false when it cannot.
bool RemoveFile(const std::string& path);

// Renames `from` to `to`, replacing a file that `to` names.
Status RenameFile(const std::string& from, const std::string& to);

// Moves the folder `from` to `to`, which must not exist yet; on one volume the move is atomic.
Status MoveFolder(const std::string& from, const std::string& to);

// Makes the names in the folder `path` (files created, renamed or removed there) durable;
// best effort. Windows has nothing to do for it.
void FlushFolder(const std::string& path);

// Creates the folder `path` and its missing parents, each for its owner only; folders that
// exist already are fine.
Status CreatePrivateFolders(const std::string& path);

// What tells one state of a file from another without reading it: the file's identity (its
// volume and its number there), size and times. Windows has no status-change time: 0 there.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path`; nothing for a folder, another kind or no file.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// When the regular file at `path` was last written, in seconds since 1970 (UTC); nothing
// for a folder, another kind or no file.
std::optional<std::time_t> ModifiedTime(const std::string& path);

// Up to `length` bytes of the file at `path` from byte `offset` on (fewer at the end of the
// file); nothing when it cannot be opened or read.
std::optional<std::string> ReadFileAt(const std::string& path, uint64_t offset, size_t length);

}  // namespace base
