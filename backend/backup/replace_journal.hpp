#pragma once

#include <optional>
#include <string>

#include "backend/backup/backup_folder.hpp"
#include "base/status.hpp"

namespace SQLite {
class Database;
}

namespace backup {

// Replaces debt.db, the notes and the choices at `places` together: every new file is first
// written whole beside its target (<target>.incoming), then a journal (debt.db.replacing)
// names what replaces what, then each file is put in place (the database through SQLite, the
// others by a rename) and the journal removed. A start that finds the journal puts the rest
// in place (FinishReplacing), so the files are always all old or all new. `notes` or
// `choices` left empty removes the file.
base::Status ReplaceTogether(const Places& places, SQLite::Database& database, const std::optional<std::string>& notes,
                             const std::optional<std::string>& choices);

// At start, before anything opens the files: finishes a replacement a crash cut short after
// its journal was written, or removes what one cut short before left.
void FinishReplacing(const Places& places);

// The journal's path.
std::string JournalPath(const Places& places);

}  // namespace backup
