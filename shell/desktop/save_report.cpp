#include "shell/desktop/save_report.hpp"

#include "base/json_string.hpp"

namespace shell::desktop {
namespace {

const char* OutcomeName(SaveReport::Outcome outcome) {
  switch (outcome) {
    case SaveReport::Outcome::kSaved:
      return "saved";
    case SaveReport::Outcome::kFailed:
      return "failed";
    case SaveReport::Outcome::kCancelled:
      break;
  }
  return "cancelled";
}

void AppendMember(std::string& out, const char* name, std::string_view value) {
  out += ",\"";
  out += name;
  out += "\":";
  base::AppendJsonString(out, value);
}

}  // namespace

std::string SaveReportJson(const SaveReport& report) {
  std::string json = "{\"save\":{\"address\":";
  base::AppendJsonString(json, report.address);
  AppendMember(json, "outcome", OutcomeName(report.outcome));
  if (report.outcome == SaveReport::Outcome::kSaved) {
    AppendMember(json, "file", report.file);
    AppendMember(json, "folder", report.folder);
  } else if (report.outcome == SaveReport::Outcome::kFailed) {
    AppendMember(json, "reason", report.reason);
  }
  json += "}}";
  return json;
}

std::string FolderForReading(std::string_view folder, std::string_view home) {
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  if (home.empty() || home == "/" || !folder.starts_with(home)) return std::string(folder);
  const std::string_view rest = folder.substr(home.size());
  if (rest.empty() || rest == "/") return "~";
  if (rest.front() != '/') return std::string(folder);  // /home/zoe2 is not under /home/zoe
  return "~" + std::string(rest);
}

}  // namespace shell::desktop
