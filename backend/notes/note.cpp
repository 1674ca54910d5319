/*
 * Keeps one text in memory and in a file named after its title in the home directory. Reading
 * replaces the text in memory with the file's; saving and changing the text both end in SaveBody,
 * and changing the title renames the file. The object's mutex is not recursive, so the methods
 * share work through free functions that take no lock instead of calling each other.
 */
#include "backend/notes/note.hpp"

#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace notes {
namespace {

std::string NotesPath(const std::string& title) { return base::HomePath(title + ".txt"); }

// A title is a file name: a separator (either one, on Windows) or a NUL byte would make it
// point somewhere else.
bool IsFileName(const std::string& title) {
  return base::FileNameOf(title) == title && title.find('\0') == std::string::npos;
}

base::Status LogIfFailed(base::Status status) {
  if (!status.ok()) base::LogError(status.message());
  return status;
}

base::Status InvalidTitle(std::string_view operation, const std::string& paths) {
  return base::Status::Failure(std::string(operation) + " " + paths +
                               ": invalid name (a title may hold neither / nor NUL)");
}

// Writes `body` to the notes file of `title`; the caller holds the object's lock.
base::Status SaveBody(const std::string& title, const std::string& body) {
  const std::string path = NotesPath(title);
  if (!IsFileName(title)) return LogIfFailed(InvalidTitle("open", path));
  return LogIfFailed(base::WriteFileAtomically(path, body));
}

base::Status TooLarge(size_t bytes) {
  return base::Status::Failure("notes may hold at most 16 MiB (" + std::to_string(kMaxNotesBytes) +
                                  " bytes); this text has " + std::to_string(bytes) + " bytes");
}

}  // namespace

Note::Note(std::string title, std::string body)
    : title_(std::move(title)), body_(std::move(body)) {}

std::string Note::ReadNotes() {
  std::lock_guard lock(mutex_);
  const std::string path = NotesPath(title_);
  std::string contents;
  const base::Status read =
      IsFileName(title_) ? base::ReadWholeFile(path, contents) : InvalidTitle("open", path);
  // A failed read gives an empty text, whatever was put into `contents` before the failure.
  if (!LogIfFailed(read).ok()) contents.clear();
  body_ = std::move(contents);
  return body_;
}

base::Status Note::Save() {
  std::lock_guard lock(mutex_);
  return SaveBody(title_, body_);
}

base::Status Note::UpdateNotesBody(std::string body) {
  // Only the argument is looked at here, so no lock is needed yet; exactly 16,777,216 bytes still
  // pass.
  if (body.size() > kMaxNotesBytes) return LogIfFailed(TooLarge(body.size()));
  std::lock_guard lock(mutex_);
  // Memory changes before the file: when the write fails, `body_` already holds the new text and
  // Save can try again.
  body_ = std::move(body);
  return SaveBody(title_, body_);
}

base::Status Note::UpdateNotesTitle(std::string title) {
  std::lock_guard lock(mutex_);
  const std::string from = NotesPath(title_);
  const std::string to = NotesPath(title);
  // The current title is checked too, since the constructor takes any title.
  if (!IsFileName(title) || !IsFileName(title_)) {
    return LogIfFailed(InvalidTitle("rename", from + " " + to));
  }
  if (base::Status renamed = base::RenameFile(from, to); !renamed) return LogIfFailed(renamed);
  // Changed only after the rename worked, so a failure leaves the object naming the old file.
  title_ = std::move(title);
  return base::Status::Ok();
}

std::string Note::Title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

std::string Note::Body() const {
  std::lock_guard lock(mutex_);
  return body_;
}

}  // namespace notes
