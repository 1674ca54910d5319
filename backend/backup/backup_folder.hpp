#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.hpp"

namespace SQLite {
class Database;
}

namespace backup {

// Where the user's data lives, and where its backups go.
struct Places {
  std::string database;  // debt.db
  std::string notes;     // debt-notes.txt
  std::string choices;   // the planner's plan.json
  std::string folder;    // the backups, one folder each
};

// The program's own places: debt.db and debt-notes.txt in the home directory, plan.json in
// the settings folder, and the backups in tallowin/backups of the user's data folder
// ($XDG_DATA_HOME or ~/.local/share; %LOCALAPPDATA% on Windows).
Places DefaultPlaces();

// The names of the files in a backup folder.
inline constexpr std::string_view kDatabaseFile = "debt.db";
inline constexpr std::string_view kNotesFile = "debt-notes.txt";
inline constexpr std::string_view kChoicesFile = "plan.json";
inline constexpr std::string_view kManifestFile = "manifest.json";

// What a backup's manifest.json says of it.
struct Manifest {
  std::string made;    // local time, 2027-03-01T09:30:12
  std::string reason;  // daily, asked, before restore, before import, before delete
  int64_t debts = 0;
  int64_t entries = 0;
  int64_t notesBytes = 0;
  std::string integrity;  // PRAGMA integrity_check's answer: "ok"
};

// One backup in the list: its folder's name and its manifest.
struct Listed {
  std::string name;  // 2027-03-01T09-30-12, with -2, -3 ... for more in the same second
  Manifest manifest;
};

// {"name":...,"made":...,"reason":...,"debts":12,"entries":340,"notesBytes":2048,"integrity":"ok"}
std::string ListedJson(const Listed& listed);

// A folder name that a backup can have; nothing else is ever looked up in the folder.
bool IsBackupName(std::string_view name);

// Makes a backup of everything at `places` as it stands at the local time `made`: a consistent
// copy of the database (SQLite's online backup, while other connections go on writing), checked
// with PRAGMA integrity_check, the notes and choices when they exist, and the manifest. It is
// written in a temporary folder and renamed into place only once whole, so the folder never
// holds a part of a backup under a backup's name. The failure text says why (a full disk as
// "the disk is full").
base::StatusOr<Listed> MakeBackup(const Places& places, std::string_view reason, const std::tm& made);

// The whole backups in `folder`, newest first; a folder without a readable manifest is not one.
std::vector<Listed> ListBackups(const std::string& folder);

// Removes what a backup cut short left in `folder` (its temporary folders).
void RemoveLeftovers(const std::string& folder);

// Removes the backup `name` from `folder`.
base::Status RemoveBackup(const std::string& folder, const std::string& name);

// The manifest of the backup folder `path`, read and checked for its form.
base::StatusOr<Manifest> ReadManifest(const std::string& path);

// Checks the backup folder `path` before it is restored: its manifest, its database's
// integrity and that the debts' table reads. The failure says what is wrong.
base::Status CheckBackup(const std::string& path);

// Copies the whole database `from` into `to` with SQLite's online backup: one consistent
// state of `from`, written into `to` in one transaction. Waits for locks other connections
// hold for a while.
base::Status CopyDatabase(SQLite::Database& from, SQLite::Database& to);

// Copies the whole database `from` into the database file at `path` (created when missing):
// through SQLite, in one transaction, while other connections wait. A file SQLite cannot read
// as a database any more is replaced instead, atomically, after a copy of it is kept beside
// it as <path>.damaged.
base::Status CopyIntoDatabaseFile(SQLite::Database& from, const std::string& path);

// Puts a whole backup folder's files in place at `places`: the database through SQLite (one
// transaction, while other connections wait), the notes and choices each replaced atomically,
// or removed when the backup has none.
base::Status PutInPlace(const std::string& path, const Places& places);

// "the disk is full (...)" for a failure that comes from a full disk, else the failure's text.
std::string Why(const base::Status& failure);

}  // namespace backup
