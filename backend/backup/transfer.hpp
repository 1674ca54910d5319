#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/backup/backup_folder.hpp"
#include "base/status.hpp"

namespace backup {

// The export document's name for itself and the one version this program writes and reads.
inline constexpr std::string_view kExportFormat = "tallowin-export";
inline constexpr int kExportVersion = 1;

// Everything the user owns at `places` as one JSON document:
// {"format":"tallowin-export","version":1,"debts":[...],"entries":[...],"keptPlans":[...],
//  "notes":"...","choices":{...}}. The debts are in their bridge form with their balance
// date; the entries and kept plans carry every column of their tables, in camel case; a
// blob is written in hex. Read in one transaction, so it is one state of the database.
base::StatusOr<std::string> ExportDocument(const Places& places);

// An export read and checked, ready to replace the data: its database built in memory.
struct Imported {
  std::shared_ptr<SQLite::Database> database;
  std::string notes;
  std::optional<std::string> choices;  // plan.json's text; nothing: the export had none
  int64_t debts = 0;
  int64_t entries = 0;
};

// Reads an export; a refusal says what is wrong with it in words for the user.
base::StatusOr<Imported> ReadExport(std::string_view text);

// Replaces the data at `places` with the import: the database, the notes and the choices
// together (ReplaceTogether).
base::Status PutImportInPlace(const Imported& imported, const Places& places);

}  // namespace backup
