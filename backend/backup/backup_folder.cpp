/*
 * Makes, lists, checks, restores and removes backup folders. MakeBackup fills a temporary folder
 * with a checked copy of the database, then the notes and choices, then the manifest, and renames
 * it to its final name as the last step. CheckBackup is the test to run before PutInPlace, which
 * reads the backup's text files and passes them with the opened database to ReplaceTogether.
 * Database content moves through CopyDatabase, so SQLite's own locks protect it from other
 * connections. No lock here guards the folder itself; callers have to keep making and cleaning up
 * apart.
 */
#include "backend/backup/backup_folder.hpp"

#include <sqlite3.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "backend/backup/replace_journal.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/store/connection.hpp"
#include "backend/plan/planner.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/json_tree.hpp"

namespace backup {
namespace {

using base::Status;
using nlohmann::ordered_json;

// A backup's name has to begin with a digit, so IsBackupName refuses this prefix and ListBackups
// skips an unfinished folder. RemoveLeftovers finds such folders by the same prefix.
constexpr std::string_view kTemporaryPrefix = ".tmp-";
// How long a copy waits for a writer's lock before it gives up.
constexpr std::chrono::milliseconds kCopyPatience{10000};

// strftime returns 0 when the text does not fit, which gives an empty string. The formats used
// here make 19 characters for a four-digit year, well within the 32.
std::string TimeText(const std::tm& time, const char* format) {
  char text[32];
  const size_t length = std::strftime(text, sizeof text, format, &time);
  return std::string(text, length);
}

std::string FolderPath(const std::string& folder, std::string_view name) { return base::JoinPath(folder, name); }

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(base::NativePath(path), error);
}

// Errors are dropped on purpose: this clears up before or after the real work, and a failure here
// must not hide that work's own result.
void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(base::NativePath(path), ignored);
}

// The first of name, name-2, name-3 ... that no backup and no temporary folder holds.
std::string FreeName(const std::string& folder, const std::string& name) {
  // With 2027-03-01T09-30-12 taken, the loop tries 2027-03-01T09-30-12-2, then -3, until a name is
  // free.
  std::string candidate = name;
  for (int n = 2; base::PathExists(FolderPath(folder, candidate)); ++n) candidate = name + "-" + std::to_string(n);
  return candidate;
}

// A table that does not exist counts as 0 rows, so a database without payments can still be backed
// up. The name is bound as a value in the first query but has to be pasted into the second, since
// SQL cannot bind an identifier; pass only fixed names.
int64_t CountRows(SQLite::Database& database, const char* table) {
  SQLite::Statement exists(database, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  exists.bind(1, table);
  if (!exists.executeStep() || exists.getColumn(0).getInt() == 0) return 0;
  SQLite::Statement count(database, std::string("SELECT count(*) FROM `") + table + "`");
  return count.executeStep() ? count.getColumn(0).getInt64() : 0;
}

// PRAGMA integrity_check's answer, its lines joined: "ok" for a sound database.
std::string IntegrityOf(SQLite::Database& database) {
  // The argument limits the check to 20 reported problems, which keeps the text short for a badly
  // damaged database.
  SQLite::Statement check(database, "PRAGMA integrity_check(20)");
  std::string answer;
  while (check.executeStep()) answer += (answer.empty() ? "" : "; ") + check.getColumn(0).getString();
  return answer;
}

// Copies the file at `from` into `to` when it exists; its size, or nothing when it does not.
base::StatusOr<std::optional<int64_t>> CopyFileIfThere(const std::string& from, const std::string& to) {
  // An absent file is a normal result and gives an empty optional. A file that is there but cannot
  // be read is a failure, so a backup never passes over it in silence.
  if (base::PathMissing(from)) return std::optional<int64_t>();
  std::string contents;
  if (Status read = base::ReadWholeFile(from, contents); !read) return read;
  if (Status written = base::WriteFileAtomically(to, contents); !written) return written;
  return std::optional<int64_t>(static_cast<int64_t>(contents.size()));
}

Status SqliteFailure(const std::string& what, const SQLite::Exception& error) {
  return Status::Failure(what + ": " + error.what());
}

// The database's copy in the backup folder `temporary`, made and checked.
Status CopyDatabaseInto(const Places& places, const std::string& temporary, Manifest& manifest) {
  // The file is created before SQLite opens it, so it keeps the private permissions it was given.
  // SQLite treats an empty file as an empty database.
  const std::string copy = FolderPath(temporary, kDatabaseFile);
  if (!base::CreateNewPrivateFile(copy)) return Status::Failure("cannot create " + copy);
  try {
    // No debt.db yet: the copy is an empty one, with the debts' table.
    const bool missing = base::PathMissing(places.database);
    store::Opened made = store::Open(copy, missing ? store::Version::Debts : store::Version::None, store::Access::Write,
                                     store::WhenMissing::Create);
    if (!made.status) return Status::Failure("create " + copy + ": " + made.status.message());
    SQLite::Database& target = made.connection->database();
    if (!missing) {
      store::Opened source = store::Open(places.database, store::Version::None, store::Access::Read);
      if (!source.status) return Status::Failure("open " + places.database + ": " + source.status.message());
      if (Status copied = CopyDatabase(source.connection->database(), target); !copied) {
        return Status::Failure("copy " + places.database + ": " + copied.message());
      }
    }
    // The check and the counts run on the copy, not the source. Other connections may write to the
    // source meanwhile, and the manifest has to describe what the backup really holds.
    manifest.integrity = IntegrityOf(target);
    if (manifest.integrity != "ok") return Status::Failure("the copy of " + places.database + " is damaged: " + manifest.integrity);
    manifest.debts = CountRows(target, "go_bills");
    manifest.entries = CountRows(target, "payments");
  } catch (const SQLite::Exception& error) {
    return SqliteFailure("copy " + places.database, error);
  }
  return Status::Ok();
}

// The manifest comes last because it needs the counts and sizes found by the steps before it. The
// flush precedes the caller's rename, so the folder's entries are written out before it gets a
// backup's name.
Status FillBackup(const Places& places, const std::string& temporary, Manifest& manifest) {
  if (Status copied = CopyDatabaseInto(places, temporary, manifest); !copied) return copied;
  const base::StatusOr<std::optional<int64_t>> notes = CopyFileIfThere(places.notes, FolderPath(temporary, kNotesFile));
  if (!notes.ok()) return notes.status();
  // Missing notes and empty notes both give 0 here; only the presence of the file in the backup
  // tells them apart.
  manifest.notesBytes = notes.value().value_or(0);
  const base::StatusOr<std::optional<int64_t>> choices =
      CopyFileIfThere(places.choices, FolderPath(temporary, kChoicesFile));
  if (!choices.ok()) return choices.status();
  const ordered_json written = {{"made", manifest.made},       {"reason", manifest.reason},
                                {"debts", manifest.debts},     {"entries", manifest.entries},
                                {"notesBytes", manifest.notesBytes}, {"integrity", manifest.integrity}};
  if (Status saved = base::WriteFileAtomically(FolderPath(temporary, kManifestFile), base::json::Dump(written)); !saved) return saved;
  base::FlushFolder(temporary);
  return Status::Ok();
}

// Replaces the file at `target` with the backup's copy at `copy`, or removes it when the
// backup has none.
// Whether SQLite can still read the file at `path` as a database.
bool ReadsAsDatabase(const std::string& path) {
  // SQLite can open a file without looking at its contents, so a query on sqlite_master is what
  // makes it read the header and schema.
  store::Opened opened = store::Open(path, store::Version::None, store::Access::Read);
  return opened.status && store::Guarded([&] { opened.connection->Integer("SELECT count(*) FROM sqlite_master"); });
}

// The database `from` written over a file that is no database any more; the file is kept as
// <path>.damaged first.
Status ReplaceDamagedDatabase(SQLite::Database& from, const std::string& path) {
  // The temporary file lies beside the target so that the final rename stays within one file
  // system. One left by an earlier attempt is removed first, since the file has to be created new.
  const std::string temporary = path + ".restoring";
  base::RemoveFile(temporary);
  if (!base::CreateNewPrivateFile(temporary)) return Status::Failure("cannot create " + temporary);
  Status copied = Status::Ok();
  try {
    // `to` is closed at the end of this block, before the file is renamed; Windows does not
    // normally let an open database be moved.
    SQLite::Database to(temporary, SQLite::OPEN_READWRITE);
    copied = CopyDatabase(from, to);
  } catch (const SQLite::Exception& error) {
    copied = SqliteFailure("write " + temporary, error);
  }
  // Each step runs only if the one before it succeeded, and the rename comes last. Until then
  // `path` still holds the damaged file, so a failure on the way loses nothing but the temporary
  // copy.
  std::string damaged;
  if (copied) copied = base::ReadWholeFile(path, damaged);
  if (copied) copied = base::WriteFileAtomically(path + ".damaged", damaged);
  // A journal left beside the damaged file would be rolled into the new one.
  if (copied && !base::PathMissing(path + "-journal") && !base::RemoveFile(path + "-journal")) {
    copied = Status::Failure("cannot remove " + path + "-journal");
  }
  if (copied) copied = base::RenameFile(temporary, path);
  if (!copied) base::RemoveFile(temporary);
  return copied;
}

}  // namespace

// The copy through SQLite is tried first, because it respects the locks of other connections. The
// file is swapped only when that fails and the existing file no longer reads as a database. After
// a full disk, for example, the old database still reads, so the failure is returned and the file
// stays.
Status CopyIntoDatabaseFile(SQLite::Database& from, const std::string& path) {
  Status copied = Status::Ok();
  try {
    store::Opened live = store::Open(path, store::Version::None, store::Access::Write, store::WhenMissing::Create);
    copied = live.status ? CopyDatabase(from, live.connection->database()) : live.status;
  } catch (const SQLite::Exception& error) {
    copied = Status::Failure(error.what());
  }
  if (copied) return copied;
  if (!base::PathMissing(path) && !ReadsAsDatabase(path)) return ReplaceDamagedDatabase(from, path);
  return Status::Failure("write " + path + ": " + copied.message());
}

Places DefaultPlaces() {
  return Places{base::HomePath("debt.db"), base::HomePath("debt-notes.txt"), plan::ChoicesPath(),
                base::JoinPath(base::JoinPath(base::UserDataDirectory(), "tallowin"), "backups")};
}

std::string ListedJson(const Listed& listed) {
  const Manifest& m = listed.manifest;
  const ordered_json entry = {{"name", listed.name},   {"made", m.made},          {"reason", m.reason},
                              {"debts", m.debts},      {"entries", m.entries},    {"notesBytes", m.notesBytes},
                              {"integrity", m.integrity}};
  // A manifest can hold bytes that are not valid UTF-8. With `replace` they become the replacement
  // character, where the default handler would throw.
  return entry.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// YYYY-MM-DDTHH-MM-SS, and -N (2 or more) for later ones in the same second.
bool IsBackupName(std::string_view name) {
  // A 'd' stands for one digit and other characters for themselves, so 2027-03-01T09-30-12
  // matches. Only the shape is tested, not whether the date exists.
  constexpr std::string_view kShape = "dddd-dd-ddTdd-dd-dd";
  if (name.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const char c = name[i];
    if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  std::string_view rest = name.substr(kShape.size());
  if (rest.empty()) return true;
  // `rest` includes the hyphen, so the number has one to five digits. "-12" passes; "-" and "-02"
  // do not.
  if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' || rest[1] == '0') return false;
  return std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The cause is recognized by its wording, since a Status carries only text here. SQLite's
// "database or disk is full" contains "disk is full" and becomes "the disk is full (database or
// disk is full)"; text without a known phrase is returned unchanged.
std::string Why(const Status& failure) {
  const std::string& text = failure.message();
  for (const char* sign : {"disk is full", "No space left", "not enough space", "File too large"}) {
    if (text.find(sign) != std::string::npos) return "the disk is full (" + text + ")";
  }
  return text;
}

// Takes open connections and overwrites all of `to`. A busy or locked database is tried again
// every 20 ms until kCopyPatience has passed; any other error ends the loop at once.
Status CopyDatabase(SQLite::Database& from, SQLite::Database& to) {
  sqlite3_backup* copy = sqlite3_backup_init(to.getHandle(), "main", from.getHandle(), "main");
  if (copy == nullptr) return Status::Failure(sqlite3_errmsg(to.getHandle()));
  const auto giveUp = std::chrono::steady_clock::now() + kCopyPatience;
  int stepped = SQLITE_OK;
  do {
    // -1 copies all remaining pages in one step, so no writer can change `from` between two parts
    // of the copy.
    stepped = sqlite3_backup_step(copy, -1);
    if (stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED) {
      // Leaving the loop here keeps `stepped` at the busy or locked code, so the result below is a
      // failure.
      if (std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } while (stepped == SQLITE_OK || stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED);
  // Needed on success and failure alike: it frees the backup object and rolls back an unfinished
  // write to `to`. It also has to come before the error is read, because it is what stores the
  // error in the target's handle.
  sqlite3_backup_finish(copy);
  if (stepped == SQLITE_DONE) return Status::Ok();
  // The target's handle may show no error although the step failed; the step's own code then
  // supplies the text.
  const int code = sqlite3_errcode(to.getHandle());
  return Status::Failure(code == SQLITE_OK ? sqlite3_errstr(stepped) : sqlite3_errmsg(to.getHandle()));
}

base::StatusOr<Listed> MakeBackup(const Places& places, std::string_view reason, const std::tm& made) {
  if (Status folder = base::CreatePrivateFolders(places.folder); !folder) return folder;
  // The folder's name uses hyphens in the time because Windows forbids colons in file names. The
  // manifest's `made` has the colons: 09-30-12 in the name is 09:30:12 there.
  Listed listed{FreeName(places.folder, TimeText(made, "%Y-%m-%dT%H-%M-%S")), {}};
  listed.manifest.made = TimeText(made, "%Y-%m-%dT%H:%M:%S");
  listed.manifest.reason = std::string(reason);
  const std::string temporary = FolderPath(places.folder, std::string(kTemporaryPrefix) + listed.name);
  // FreeName tests only the final name, so a temporary folder of the same name may remain from a
  // backup that was cut short. Its old files must not mix with the new ones.
  RemoveTree(temporary);
  Status done = base::CreatePrivateFolders(temporary);
  if (done) done = FillBackup(places, temporary, listed.manifest);
  // The rename is the moment the backup comes into being. After a failure at this or an earlier
  // step, only the temporary folder has to be removed.
  if (done) done = base::MoveFolder(temporary, FolderPath(places.folder, listed.name));
  if (!done) {
    RemoveTree(temporary);
    return done;
  }
  // The rename is an entry in the parent folder, so that folder is flushed too; otherwise a power
  // cut could undo it.
  base::FlushFolder(places.folder);
  return listed;
}

base::StatusOr<Manifest> ReadManifest(const std::string& path) {
  std::string text;
  if (Status read = base::ReadWholeFile(FolderPath(path, kManifestFile), text); !read) return read;
  const nlohmann::json read = base::json::ReadTree<nlohmann::json>(text, base::json::kRequestBytes);
  // A missing field or one of the wrong type turns into an empty text or -1, values the test below
  // refuses. A count of 0 is valid and passes. `contains` has to come first, because reading an
  // absent key of a const JSON object is undefined.
  const auto textOf = [&](const char* key) {
    return read.contains(key) && read[key].is_string() ? read[key].get<std::string>() : std::string();
  };
  const auto numberOf = [&](const char* key) {
    return read.contains(key) && read[key].is_number_integer() ? read[key].get<int64_t>() : int64_t{-1};
  };
  if (!read.is_object()) return Status::Failure("its manifest is not a JSON object");
  Manifest manifest{textOf("made"), textOf("reason"), numberOf("debts"), numberOf("entries"), numberOf("notesBytes"),
                    textOf("integrity")};
  if (manifest.made.empty() || manifest.reason.empty() || manifest.integrity.empty() || manifest.debts < 0 ||
      manifest.entries < 0 || manifest.notesBytes < 0) {
    return Status::Failure("its manifest lacks what a backup's manifest holds");
  }
  return manifest;
}

std::vector<Listed> ListBackups(const std::string& folder) {
  std::vector<Listed> listed;
  std::error_code error;
  // A folder that does not exist sets `error`, so the loop never starts and the list is empty:
  // having no backups yet is not a failure.
  for (std::filesystem::directory_iterator it(base::NativePath(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = base::Utf8Path(it->path().filename());
    if (!IsBackupName(name) || !it->is_directory(error)) continue;
    base::StatusOr<Manifest> manifest = ReadManifest(FolderPath(folder, name));
    if (manifest.ok()) listed.push_back({name, std::move(manifest).value()});
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    // The times are written from year to second with fixed widths, so comparing them as text
    // orders them by time.
    if (a.manifest.made != b.manifest.made) return a.manifest.made > b.manifest.made;
    // Within one second the longer name is the later one, which puts -10 before -9; comparing the
    // text alone would put -9 first. Names of equal length compare correctly as text.
    if (a.name.size() != b.name.size()) return a.name.size() > b.name.size();
    return a.name > b.name;
  });
  return listed;
}

void RemoveLeftovers(const std::string& folder) {
  std::error_code error;
  // The names are gathered first and removed afterwards, because it is unspecified whether a
  // directory iterator notices entries deleted during the walk.
  std::vector<std::string> leftovers;
  for (std::filesystem::directory_iterator it(base::NativePath(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = base::Utf8Path(it->path().filename());
    if (name.rfind(kTemporaryPrefix, 0) == 0) leftovers.push_back(FolderPath(folder, name));
  }
  for (const std::string& leftover : leftovers) RemoveTree(leftover);
}

Status RemoveBackup(const std::string& folder, const std::string& name) {
  // The deletion is recursive, so the name is tested first. An accepted name holds only digits,
  // hyphens and a T, so it cannot be empty or lead to another folder. A backup that is already
  // gone counts as removed.
  if (!IsBackupName(name)) return Status::Failure("not a backup's name: " + name);
  std::error_code error;
  std::filesystem::remove_all(base::NativePath(FolderPath(folder, name)), error);
  if (error) return Status::Failure("remove " + FolderPath(folder, name) + ": " + error.message());
  return Status::Ok();
}

Status CheckBackup(const std::string& path) {
  if (!IsFolder(path)) return Status::Failure("it is not there");
  base::StatusOr<Manifest> manifest = ReadManifest(path);
  if (!manifest.ok()) return Status::Failure("its manifest cannot be read (" + manifest.status().message() + ")");
  const std::string database = FolderPath(path, kDatabaseFile);
  if (!base::RegularFileSize(database)) return Status::Failure("it holds no debt.db");
  // Both files are optional in a backup, but one that is present has to be readable. Finding that
  // out now is better than after a restore has begun.
  for (const std::string_view name : {kNotesFile, kChoicesFile}) {
    std::string text;
    const std::string file = FolderPath(path, name);
    if (!base::PathMissing(file) && !base::ReadWholeFile(file, text)) {
      return Status::Failure("its " + std::string(name) + " cannot be read");
    }
  }
  try {
    SQLite::Database copy(database, SQLite::OPEN_READONLY);
    const std::string integrity = IntegrityOf(copy);
    if (integrity != "ok") return Status::Failure("its debt.db is damaged (" + integrity + ")");
    SQLite::Statement debts(copy, debt::statements::kSelectAll);
    // The rows are not used. Stepping through all of them makes SQLite read every debt, and a bad
    // table or a missing column shows up as an exception.
    while (debts.executeStep()) {
    }
  } catch (const SQLite::Exception& error) {
    return Status::Failure(std::string("its debt.db cannot be read (") + error.what() + ")");
  }
  return Status::Ok();
}

Status PutInPlace(const std::string& path, const Places& places) {
  // Every file of the backup is read before anything is replaced.
  std::optional<std::string> files[2];
  const std::string_view names[2] = {kNotesFile, kChoicesFile};
  for (int i = 0; i < 2; ++i) {
    const std::string file = FolderPath(path, names[i]);
    if (base::PathMissing(file)) continue;
    // emplace() separates an empty file from an absent one: an empty notes file is an empty
    // string, while nullopt says that the backup has none.
    files[i].emplace();
    if (Status read = base::ReadWholeFile(file, *files[i]); !read) return read;
  }
  try {
    SQLite::Database copy(FolderPath(path, kDatabaseFile), SQLite::OPEN_READONLY);
    return ReplaceTogether(places, copy, files[0], files[1]);
  } catch (const SQLite::Exception& error) {
    return SqliteFailure("restore " + places.database, error);
  }
}

}  // namespace backup
