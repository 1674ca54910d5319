#pragma once

#include <string>
#include <string_view>

namespace shell::desktop {

// What became of one download the page started, told to the page so that it can say where
// the file went. The page matches a report to its download by the address it downloaded
// (a blob: URI of its own).
struct SaveReport {
  enum class Outcome { kSaved, kFailed, kCancelled };

  std::string address;
  Outcome outcome = Outcome::kCancelled;
  std::string file;    // kSaved: the name the file was saved under
  std::string folder;  // kSaved: the folder, as the user reads it ("~/Downloads")
  std::string reason;  // kFailed: why nothing was saved
};

// The report as the page's messaging script takes it:
// {"save":{"address":...,"outcome":"saved","file":...,"folder":...}}, "failed" with "reason",
// or "cancelled". Every text is made valid UTF-8.
std::string SaveReportJson(const SaveReport& report);

// The folder as the page shows it: "~" for the home folder and "~/Downloads" for a folder
// under it, the path unchanged otherwise (and wherever `home` is empty or the root).
std::string FolderForReading(std::string_view folder, std::string_view home);

}  // namespace shell::desktop
