/*
 * Replaces the database, the notes and the choices as one set, so that a crash leaves either the
 * old set or one that can be completed. ReplaceTogether first stages the new contents beside their
 * targets, then writes a journal naming the steps, then carries them out and deletes the journal.
 * The journal is the turning point: before it exists the targets are untouched, and once it exists
 * the steps are to be finished. FinishReplacing reads what an interrupted run left and either
 * drops the staged files or repeats the steps.
 */
#include "backend/backup/replace_journal.hpp"

#include <SQLiteCpp/Database.h>

#include <vector>

#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace backup {
namespace {

using base::Status;

// Staged files sit in their target's own folder, so putting one in place is a rename within that
// folder.
constexpr std::string_view kIncoming = ".incoming";

// One file of a replacement: its target, and whether it is the database, is put there or is
// removed.
struct Step {
  enum class Kind { Database, File, Remove } kind;
  std::string target;
  std::string Incoming() const { return target + std::string(kIncoming); }
};

// ReplaceTogether indexes the result, so the order database, notes, choices must stay. A text that
// is not given becomes a removal, so an old file does not survive beside the new data.
std::vector<Step> StepsOf(const Places& places, bool notes, bool choices) {
  return {{Step::Kind::Database, places.database},
          {notes ? Step::Kind::File : Step::Kind::Remove, places.notes},
          {choices ? Step::Kind::File : Step::Kind::Remove, places.choices}};
}

std::string JournalText(const std::vector<Step>& steps) {
  std::string text = "tallowin replacement 1\n";
  for (const Step& step : steps) {
    text += step.kind == Step::Kind::Database ? "database " : step.kind == Step::Kind::File ? "file " : "remove ";
    text += step.target + "\n";
  }
  return text;
}

// Reads what JournalText writes. An unknown first line, an unknown kind or a last line without its
// line break gives nothing, so a line cut in half is not followed.
std::optional<std::vector<Step>> ReadJournal(const std::string& text) {
  std::vector<Step> steps;
  size_t at = text.find('\n');
  if (text.substr(0, at) != "tallowin replacement 1") return std::nullopt;
  while (at != std::string::npos && at + 1 < text.size()) {
    const size_t end = text.find('\n', at + 1);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = text.substr(at + 1, end - at - 1);
    // Only the first space separates, so a path with spaces stays whole.
    const size_t space = line.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::string kind = line.substr(0, space);
    const std::string target = line.substr(space + 1);
    if (kind == "database") steps.push_back({Step::Kind::Database, target});
    else if (kind == "file") steps.push_back({Step::Kind::File, target});
    else if (kind == "remove") steps.push_back({Step::Kind::Remove, target});
    else return std::nullopt;
    at = end;
  }
  return steps;
}

Status WriteIncomingDatabase(SQLite::Database& from, const std::string& path) {
  // A leftover from an earlier attempt is cleared first, because the file is to be created new.
  base::RemoveFile(path);
  if (!base::CreateNewPrivateFile(path)) return Status::Failure("cannot create " + path);
  try {
    // This mode opens an existing file and does not create one, so the database goes into the
    // private file made above.
    SQLite::Database to(path, SQLite::OPEN_READWRITE);
    if (Status copied = CopyDatabase(from, to); !copied) return copied;
  } catch (const SQLite::Exception& error) {
    return Status::Failure("write " + path + ": " + error.what());
  }
  base::FlushFolder(base::FolderOf(path));
  return Status::Ok();
}

Status WriteIncomingFile(const std::string& path, const std::string& text) {
  const std::string folder = base::FolderOf(path);
  if (!folder.empty()) {
    if (Status made = base::CreatePrivateFolders(folder); !made) return made;
  }
  return base::WriteFileAtomically(path, text);
}

// Puts each file in place; each step may be done again after a crash, to the same end.
Status PutInPlaceByJournal(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const std::string incoming = step.Incoming();
    if (step.kind == Step::Kind::Remove) {
      if (!base::PathMissing(step.target) && !base::RemoveFile(step.target)) {
        return Status::Failure("cannot remove " + step.target);
      }
      continue;
    }
    // The journal is written only after staging succeeded, so a missing staged file means its step
    // was done before the crash.
    if (base::PathMissing(incoming)) continue;  // put in place already
    if (step.kind == Step::Kind::File) {
      if (Status renamed = base::RenameFile(incoming, step.target); !renamed) return renamed;
      base::FlushFolder(base::FolderOf(step.target));
      continue;
    }
    try {
      SQLite::Database from(incoming, SQLite::OPEN_READONLY);
      // The staged copy is deleted only after the copy has succeeded and `from` is closed; a crash
      // in between leaves it there, and the copy is simply made again.
      if (Status copied = CopyIntoDatabaseFile(from, step.target); !copied) return copied;
    } catch (const SQLite::Exception& error) {
      return Status::Failure("read " + incoming + ": " + error.what());
    }
    if (!base::RemoveFile(incoming)) return Status::Failure("cannot remove " + incoming);
  }
  return Status::Ok();
}

// A journal may name only the files a replacement replaces, each as what it is: one that
// names any other path is taken as damaged rather than followed.
bool NamesOnlyTheseFiles(const std::vector<Step>& steps, const Places& places) {
  for (const Step& step : steps) {
    // A removal that names the database also fails here, since only a Database step may name it.
    const bool known = step.kind == Step::Kind::Database
                           ? step.target == places.database
                           : step.target == places.notes || step.target == places.choices;
    if (!known) return false;
  }
  return true;
}

void RemoveIncoming(const Places& places) {
  // Passing true for both only serves to list the three targets; the staged name does not depend
  // on the kind.
  for (const Step& step : StepsOf(places, true, true)) base::RemoveFile(step.Incoming());
}

}  // namespace

std::string JournalPath(const Places& places) { return places.database + ".replacing"; }

Status ReplaceTogether(const Places& places, SQLite::Database& database, const std::optional<std::string>& notes,
                       const std::optional<std::string>& choices) {
  const std::vector<Step> steps = StepsOf(places, notes.has_value(), choices.has_value());
  // Files staged by an earlier attempt must go before the journal is written, or they could be
  // taken for this replacement's.
  RemoveIncoming(places);
  Status staged = WriteIncomingDatabase(database, steps[0].Incoming());
  if (staged && notes) staged = WriteIncomingFile(steps[1].Incoming(), *notes);
  if (staged && choices) staged = WriteIncomingFile(steps[2].Incoming(), *choices);
  if (!staged) {
    RemoveIncoming(places);
    return staged;
  }
  // From here on the new files win: a crash is finished at the next start.
  if (Status written = base::WriteFileAtomically(JournalPath(places), JournalText(steps)); !written) {
    RemoveIncoming(places);
    return written;
  }
  // A failure here keeps the journal and the remaining staged files, so that FinishReplacing can
  // go on from the step that failed.
  if (Status put = PutInPlaceByJournal(steps); !put) return put;
  base::RemoveFile(JournalPath(places));
  base::FlushFolder(base::FolderOf(JournalPath(places)));
  return Status::Ok();
}

void FinishReplacing(const Places& places) {
  const std::string journal = JournalPath(places);
  std::string text;
  if (base::PathMissing(journal) || !base::ReadWholeFile(journal, text)) {
    // Without a journal the targets were not touched yet, so staged files are only the remains of
    // unfinished staging.
    RemoveIncoming(places);
    return;
  }
  const std::optional<std::vector<Step>> steps = ReadJournal(text);
  if (!steps || !NamesOnlyTheseFiles(*steps, places)) {
    base::LogError("the replacement journal " + journal + " is damaged; the files stay as they are");
    return;
  }
  // If a step fails again, the journal stays and the next call tries once more.
  if (Status put = PutInPlaceByJournal(*steps); !put) {
    base::LogError("a replacement cut short could not be finished: " + put.message());
    return;
  }
  base::RemoveFile(journal);
  base::FlushFolder(base::FolderOf(journal));
  base::LogInfo("a replacement cut short was finished from " + journal);
}

}  // namespace backup
