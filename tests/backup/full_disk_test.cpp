// The backups folder on a small tmpfs, mounted in a mount namespace of the test process's own:
// a backup that does not fit is refused with the reason, leaves nothing behind, and the older
// backups and the program go on.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/backup/backup_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using nlohmann::json;

// A tmpfs of `size` at `path` while the object lives, seen by this process alone.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const std::string& size) : path_(path) {
    std::filesystem::create_directories(path);
    if (unshare(CLONE_NEWNS) != 0) {
      why_ = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      return;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size + ",mode=700").c_str()) != 0) {
      why_ = std::string("mount: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  // Empty when mounted.
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

class FullDiskTest : public testing::TestWithParam<const char*> {};

TEST_P(FullDiskTest, ABackupThatDoesNotFitIsRefusedAndTheOlderOnesAndTheProgramGoOn) {
  test_support::LogCapture quiet;
  BackupHome h;
  SmallDisk disk(base::FolderOf(h.places.folder), "256k");
  if (!disk.why().empty()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.why();

  h.AddDebt("Card", "100.00");
  ASSERT_TRUE(h.backups.Make().second.ok());
  const json older = h.List();

  // What no longer fits: 300 KiB of notes, or a database of 300 KiB.
  if (std::string(GetParam()) == "notes") {
    h.WriteNotes(std::string(300 * 1024, 'x'));
  } else {
    for (int i = 0; i < 150; ++i) h.AddDebt("Debt " + std::to_string(i) + std::string(2000, 'd'), "1.00");
  }
  h.now = LocalAt(kToday, 10);
  const auto [answer, status] = h.backups.Make();
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message().rfind("The backup could not be made: the disk is full (", 0), 0u) << status.message();
  EXPECT_EQ(h.List(), older);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.places.folder), std::filesystem::directory_iterator()), 1);
  EXPECT_TRUE(backup::CheckBackup(base::JoinPath(h.places.folder, older[0]["name"].get<std::string>())));

  // The program goes on: changes are stored, and the next day's backup fails quietly, said once.
  EXPECT_TRUE(h.debts->CreateDebtItem(0, 1, "5.00", "1", "1", "1", "Gym", "Other").ok());
  h.now = LocalAt({2027, 3, 16});
  h.backups.AtStart();
  const json problem = json::parse(h.backups.Problem().first);
  ASSERT_TRUE(problem.is_string());
  EXPECT_EQ(problem.get<std::string>().rfind("The backup (daily) could not be made: the disk is full (", 0), 0u) << problem;
  EXPECT_EQ(h.backups.Problem().first, "null");
  EXPECT_EQ(h.List(), older);
}

INSTANTIATE_TEST_SUITE_P(NotesOrDatabase, FullDiskTest, testing::Values("notes", "database"));

}  // namespace
