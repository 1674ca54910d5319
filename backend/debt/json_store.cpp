/*
 * Keeps the whole debt list in one JSON file. Loading creates the file when it is missing and
 * otherwise decodes it; saving encodes the full list and replaces the file, so there is no step
 * that changes a single record.
 */
#include "backend/debt/json_store.hpp"

#include "backend/debt/go_bill_json.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace debt {
std::vector<GoBill> LoadJsonFile(const std::string& path) {
  const std::string directory = base::FolderOf(path);
  const std::string fileName = base::FileNameOf(path);
  if (base::PathMissing(path)) {
    base::LogWarning("File does not exist");
    // The status can be ignored because the callee logs a failure itself and the list returned is
    // empty either way.
    CreateJsonFileStore(directory, fileName);
    base::LogInfo(fileName + " created\n");
    return {};
  }
  base::LogDebug("File exists");
  return GetJsonFileDebts(directory, fileName);
}

base::Status CreateJsonFileStore(const std::string& directory, const std::string& fileName) {
  base::Status written =
      base::WriteFileAtomically(base::JoinPath(directory, fileName), "");
  if (!written.ok()) base::LogError(written.message());
  return written;
}

std::vector<GoBill> GetJsonFileDebts(const std::string& directory, const std::string& fileName) {
  std::string contents;
  if (!base::ReadWholeFile(base::JoinPath(directory, fileName), contents).ok()) return {};
  Decoded<GoBill> decoded = DecodeGoBills(contents);
  // A mismatch is only logged: the records that were decoded, with the bad fields at their
  // defaults, are still returned.
  if (!decoded.status.ok()) base::LogError(decoded.status.message());
  // A member of a local is not moved implicitly on return, so without std::move the list would be
  // copied.
  return std::move(decoded.records);
}

base::Status SaveJsonFileDebts(const std::string& path, const std::vector<GoBill>& bills) {
  const base::Status written = base::WriteFileAtomically(path, EncodeGoBillsIndented(bills));
  if (!written.ok()) base::LogError(written.message());
  return written;
}

base::Status JsonFileStore::Delete(int64_t) {
  const std::string refusal =
      "Use Save with []GoBill without GoBill element to be deleted instead of Delete for json "
      "files.";
  base::LogError(refusal);
  return base::Status::Failure(refusal);
}

}  // namespace debt
