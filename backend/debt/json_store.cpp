#include "backend/debt/json_store.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "backend/debt/go_bill_json.hpp"
#include "backend/support/atomic_file.hpp"
#include "backend/support/home.hpp"
#include "backend/support/log.hpp"

namespace debt {
namespace {

bool FileMissing(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

std::vector<GoBill> LoadJsonFile(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string directory = file.parent_path().string();
  const std::string fileName = file.filename().string();
  if (FileMissing(path)) {
    support::LogWarning("File does not exist");
    CreateJsonFileStore(directory, fileName);
    support::LogInfo(fileName + " created\n");
    return {};
  }
  support::LogDebug("File exists");
  return GetJsonFileDebts(directory, fileName);
}

support::Status CreateJsonFileStore(const std::string& directory, const std::string& fileName) {
  support::Status written =
      support::WriteFileAtomically(support::JoinPath(directory, fileName), "");
  if (!written.ok()) support::LogError(written.message());
  return written;
}

std::vector<GoBill> GetJsonFileDebts(const std::string& directory, const std::string& fileName) {
  std::string contents;
  if (!support::ReadWholeFile(support::JoinPath(directory, fileName), contents).ok()) return {};
  Decoded<GoBill> decoded = DecodeGoBills(contents);
  if (!decoded.status.ok()) support::LogError(decoded.status.message());
  return std::move(decoded.records);
}

support::Status SaveJsonFileDebts(const std::string& path, const std::vector<GoBill>& bills) {
  const support::Status written = support::WriteFileAtomically(path, EncodeGoBillsIndented(bills));
  if (!written.ok()) support::LogError(written.message());
  return written;
}

support::Status JsonFileStore::Delete(int64_t) {
  const std::string refusal =
      "Use Save with []GoBill without GoBill element to be deleted instead of Delete for json "
      "files.";
  support::LogError(refusal);
  return support::Status::Failure(refusal);
}

}  // namespace debt
