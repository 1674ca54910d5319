#include "base/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

size_t EntriesIn(const fs::path& directory) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(WriteFileAtomically, NewFileGetsTheBytesAndMode0600) {
  TempHome home;
  const std::string path = home.File("new.txt");
  const std::string data("a\0b\r\n\xff", 6);
  ASSERT_TRUE(base::WriteFileAtomically(path, data).ok());
  EXPECT_EQ(Contents(path), data);
  EXPECT_EQ(PermissionBits(path), 0600);
  EXPECT_EQ(EntriesIn(home.path()), 1u);  // no temporary file left beside it
}

TEST(WriteFileAtomically, UnderUmaskZeroANewFileIsStillPrivate) {
  TempDirectory directory;
  const std::string path = directory.File("new.txt");
  const mode_t previous = umask(0);
  const base::Status written = base::WriteFileAtomically(path, "x");
  umask(previous);
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(PermissionBits(path), 0600);
}

TEST(WriteFileAtomically, ExistingFileIsReplacedWholeAndKeepsItsMode) {
  TempHome home;
  const std::string path = home.File("kept.txt");
  std::ofstream(path) << "a much longer old content than the new one";
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(base::WriteFileAtomically(path, "new").ok());
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(PermissionBits(path), 0640);
}

TEST(WriteFileAtomically, EmptyDataGivesAZeroByteFile) {
  TempHome home;
  const std::string path = home.File("empty");
  std::ofstream(path) << "old";
  ASSERT_TRUE(base::WriteFileAtomically(path, "").ok());
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WriteFileAtomically, SymbolicLinkStaysAndItsTargetIsWritten) {
  TempHome home;
  const std::string target = home.File("target.txt");
  const std::string link = home.File("link.txt");
  std::ofstream(target) << "old";
  fs::create_symlink(target, link);
  ASSERT_TRUE(base::WriteFileAtomically(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(target), "new");
}

TEST(WriteFileAtomically, FailuresNameOperationPathAndReasonAndLeaveNoTemporary) {
  TempHome home;
  const std::string directoryInTheWay = home.File("taken");
  fs::create_directory(directoryInTheWay);
  fs::create_directory(home.path() / "taken" / "child");
  const base::Status overDirectory = base::WriteFileAtomically(directoryInTheWay, "x");
  ASSERT_FALSE(overDirectory.ok());
  EXPECT_NE(overDirectory.message().find("rename"), std::string::npos) << overDirectory.message();
  EXPECT_NE(overDirectory.message().find(directoryInTheWay), std::string::npos);
  EXPECT_EQ(EntriesIn(home.path()), 1u);

  const std::string missingParent = home.File("no-such-dir/file.txt");
  const base::Status noParent = base::WriteFileAtomically(missingParent, "x");
  ASSERT_FALSE(noParent.ok());
  EXPECT_EQ(noParent.message(), "open " + missingParent + ": No such file or directory");
}

TEST(ReadWholeFile, ReadsEveryByteAndReportsFailures) {
  TempHome home;
  const std::string path = home.File("data.bin");
  std::string big(200000, 'x');
  big[100000] = '\0';
  std::ofstream(path, std::ios::binary) << big;
  std::string contents = "stale";
  ASSERT_TRUE(base::ReadWholeFile(path, contents).ok());
  EXPECT_EQ(contents, big);

  const std::string missing = home.File("missing.txt");
  const base::Status notThere = base::ReadWholeFile(missing, contents);
  EXPECT_EQ(notThere.message(), "open " + missing + ": No such file or directory");
  EXPECT_TRUE(contents.empty());

  fs::create_directory(home.path() / "dir");
  const base::Status directory = base::ReadWholeFile(home.File("dir"), contents);
  EXPECT_EQ(directory.message(), "read " + home.File("dir") + ": Is a directory");
}

}  // namespace
