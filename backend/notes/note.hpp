#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "base/status.hpp"

namespace notes {

// The largest notes body that is stored: far beyond what anyone types, small enough that the
// page still shows and edits it.
inline constexpr size_t kMaxNotesBytes = 16 * 1024 * 1024;

// The user's one free-text note, kept in <home>/<Title>.txt. Each operation holds the
// object's lock for its whole length, file access included.
class Note {
 public:
  Note(std::string title, std::string body);

  std::string ReadNotes();
  base::Status Save();
  // A body larger than kMaxNotesBytes is refused; the object and the file stay as they were.
  base::Status UpdateNotesBody(std::string body);
  base::Status UpdateNotesTitle(std::string title);

  // Snapshots for tests and callers outside the bridge.
  std::string Title() const;
  std::string Body() const;

 private:
  mutable std::mutex mutex_;
  std::string title_;
  std::string body_;
};

}  // namespace notes
