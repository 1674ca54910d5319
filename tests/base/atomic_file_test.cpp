/*
 * Checks that a file is replaced whole or not at all, and that reading and writing report what
 * failed. Each test works in a temporary directory of its own, writes through
 * base::WriteFileAtomically, and reads the result back. Many then count the directory's entries,
 * since a leftover temporary file would show up there. Tests that depend on mode bits, symbolic
 * links or POSIX error texts are skipped on Windows, and the later ones check the same promises in
 * terms that hold on each platform.
 */
#include "base/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;

// Reads without base::ReadWholeFile, so a fault there cannot hide one in the writing. Binary mode
// keeps line ends as they are stored. A file that cannot be opened gives empty text, just as an
// empty file does.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Counts what lies directly in the directory, subdirectories as one each. It throws if the
// directory cannot be read.
size_t EntriesIn(const fs::path& directory) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(WriteFileAtomically, NewFileGetsTheBytesAndMode0600) {
  TempHome home;
  const std::string path = home.File("new.txt");
  // The length is given because the text holds a zero byte; without it the string would end after
  // the first letter.
  const std::string data("a\0b\r\n\xff", 6);
  ASSERT_TRUE(base::WriteFileAtomically(path, data).ok());
  EXPECT_EQ(Contents(path), data);
  EXPECT_MODE_BITS(path, 0600);
  EXPECT_EQ(EntriesIn(home.path()), 1u);  // no temporary file left beside it
}

TEST(WriteFileAtomically, UnderUmaskZeroANewFileIsStillPrivate) {
  SKIP_ON_WINDOWS("mode bits");
  TempDirectory directory;
  const std::string path = directory.File("new.txt");
  // The umask belongs to the whole process, so it is put back right after the write and before the
  // ASSERT, which could leave the test early. At zero it masks nothing, so the file is private
  // only if it was created that way.
  const mode_t previous = umask(0);
  const base::Status written = base::WriteFileAtomically(path, "x");
  umask(previous);
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_MODE_BITS(path, 0600);
}

TEST(WriteFileAtomically, ExistingFileIsReplacedWholeAndKeepsItsMode) {
  SKIP_ON_WINDOWS("mode bits");
  TempHome home;
  const std::string path = home.File("kept.txt");
  std::ofstream(path) << "a much longer old content than the new one";
  // 0640 differs from the 0600 a new file gets, so the mode must have been carried over from the
  // old file.
  fs::permissions(path, fs::perms(0640));
  ASSERT_TRUE(base::WriteFileAtomically(path, "new").ok());
  EXPECT_EQ(Contents(path), "new");
  EXPECT_MODE_BITS(path, 0640);
}

TEST(WriteFileAtomically, EmptyDataGivesAZeroByteFile) {
  TempHome home;
  const std::string path = home.File("empty");
  std::ofstream(path) << "old";
  ASSERT_TRUE(base::WriteFileAtomically(path, "").ok());
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WriteFileAtomically, SymbolicLinkStaysAndItsTargetIsWritten) {
  SKIP_ON_WINDOWS("symbolic links");
  TempHome home;
  const std::string target = home.File("target.txt");
  const std::string link = home.File("link.txt");
  std::ofstream(target) << "old";
  fs::create_symlink(target, link);
  // Renaming a new file onto the link's own path would replace the link and leave the target old,
  // so the link has to be followed first.
  ASSERT_TRUE(base::WriteFileAtomically(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(target), "new");
}

TEST(WriteFileAtomically, FailuresNameOperationPathAndReasonAndLeaveNoTemporary) {
  SKIP_ON_WINDOWS("POSIX error texts");
  TempHome home;
  const std::string directoryInTheWay = home.File("taken");
  fs::create_directory(directoryInTheWay);
  fs::create_directory(home.path() / "taken" / "child");
  const base::Status overDirectory = base::WriteFileAtomically(directoryInTheWay, "x");
  ASSERT_FALSE(overDirectory.ok());
  EXPECT_NE(overDirectory.message().find("rename"), std::string::npos) << overDirectory.message();
  EXPECT_NE(overDirectory.message().find(directoryInTheWay), std::string::npos);
  // The one entry is the directory in the way; a second would be the temporary file.
  EXPECT_EQ(EntriesIn(home.path()), 1u);

  const std::string missingParent = home.File("no-such-dir/file.txt");
  const base::Status noParent = base::WriteFileAtomically(missingParent, "x");
  ASSERT_FALSE(noParent.ok());
  // The whole message is compared, with the system's own wording, which is why this test is
  // skipped on Windows.
  EXPECT_EQ(noParent.message(), "open " + missingParent + ": No such file or directory");
}

TEST(ReadWholeFile, ReadsEveryByteAndReportsFailures) {
  SKIP_ON_WINDOWS("POSIX error texts");
  TempHome home;
  const std::string path = home.File("data.bin");
  std::string big(200000, 'x');
  // A zero byte in the middle would cut the contents short if they were handled as a C string.
  big[100000] = '\0';
  std::ofstream(path, std::ios::binary) << big;
  std::string contents = "stale";
  ASSERT_TRUE(base::ReadWholeFile(path, contents).ok());
  EXPECT_EQ(contents, big);

  const std::string missing = home.File("missing.txt");
  const base::Status notThere = base::ReadWholeFile(missing, contents);
  EXPECT_EQ(notThere.message(), "open " + missing + ": No such file or directory");
  // The string still held the bytes of the read before, so a failed read has to empty it.
  EXPECT_TRUE(contents.empty());

  fs::create_directory(home.path() / "dir");
  const base::Status directory = base::ReadWholeFile(home.File("dir"), contents);
  // POSIX lets a directory be opened for reading and fails only at the read, so the message names
  // read and not open.
  EXPECT_EQ(directory.message(), "read " + home.File("dir") + ": Is a directory");
}

// The cases below hold on every platform; on Windows they are what the skipped ones above
// mean there.

TEST(WriteFileAtomically, ReplacesAnExistingFileWithExactlyTheNewBytes) {
  TempHome home;
  const std::string path = home.File("kept.txt");
  std::ofstream(path, std::ios::binary) << "a much longer old content\r\n than the new one";
  const std::string data("a\0b\r\n\xff\n", 7);
  const base::Status written = base::WriteFileAtomically(path, data);
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(Contents(path), data);
  EXPECT_EQ(EntriesIn(home.path()), 1u);  // no temporary file left beside it
}

// Another handle holds the old file open: the replace goes ahead and that reader keeps the
// old contents whole, or (where the system refuses to replace a file held open) it fails
// saying so, and the old file is kept whole with no temporary beside it.
TEST(WriteFileAtomically, AFileHeldOpenForReadingIsReplacedOrKeptWhole) {
  TempHome home;
  const std::string path = home.File("held.txt");
  const std::string before(100000, 'o');
  std::ofstream(path, std::ios::binary) << before;
  // Opened before the write and read after it, so it shows what a reader already at work gets to
  // see.
  std::ifstream reader(base::NativePath(path), std::ios::binary);
  ASSERT_TRUE(reader.is_open());
  const base::Status written = base::WriteFileAtomically(path, "new");
  std::stringstream seen;
  seen << reader.rdbuf();
  EXPECT_EQ(seen.str(), before);
  if (written.ok()) {
    EXPECT_EQ(Contents(path), "new");
  } else {
    EXPECT_EQ(written.message().find("rename "), 0u) << written.message();
    EXPECT_NE(written.message().find(path), std::string::npos) << written.message();
    EXPECT_EQ(Contents(path), before);
  }
  reader.close();
  EXPECT_EQ(EntriesIn(home.path()), 1u);
}

// Readers that come and go while the file is replaced again and again see one version whole.
TEST(WriteFileAtomically, ConcurrentReadersSeeTheOldOrTheNewContentsWhole) {
  TempHome home;
  const std::string path = home.File("busy.txt");
  // The versions differ in both letter and length, so a mixture or a cut-off copy equals neither
  // of them.
  const std::string versions[] = {std::string(300000, 'a'), std::string(200000, 'b')};
  // The file exists before the reader starts, and this first version is also what remains if no
  // save in the loop succeeds.
  ASSERT_TRUE(base::WriteFileAtomically(path, versions[0]).ok());
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      std::string contents;
      // Only a read that succeeded can count as torn; one that fails is left out.
      if (base::ReadWholeFile(path, contents).ok() && contents != versions[0] && contents != versions[1]) ++torn;
    }
  });
  // Where the system refuses to replace a file that a reader holds open, a save may fail: it
  // says so and leaves the last saved version whole. A reader that never pauses can hold the
  // file through a hundred saves in a row there, so saving goes on until one has been made.
  int saved = 0;
  int last = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // At least 100 saves are tried. More follow only while none has succeeded, and the deadline ends
  // that after 60 seconds.
  for (int i = 0; i < 100 || (saved == 0 && std::chrono::steady_clock::now() < deadline); ++i) {
    const base::Status written = base::WriteFileAtomically(path, versions[i % 2]);
    if (written.ok()) {
      ++saved;
      last = i % 2;
    } else {
      EXPECT_EQ(written.message().find("rename "), 0u) << written.message();
    }
  }
  // The reader loops until this is set, so joining it before would wait forever.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(saved, 0);
  // Compares with the last save that succeeded, not the last one tried, since a failed save must
  // leave the file alone.
  EXPECT_EQ(Contents(path), versions[last]);
  EXPECT_EQ(EntriesIn(home.path()), 1u);
}

TEST(WriteFileAtomically, FailuresNameTheOperationAndPathAndLeaveNoTemporary) {
  TempHome home;
  const std::string directoryInTheWay = home.File("taken");
  fs::create_directory(directoryInTheWay);
  const base::Status overDirectory = base::WriteFileAtomically(directoryInTheWay, "x");
  ASSERT_FALSE(overDirectory.ok());
  EXPECT_EQ(overDirectory.message().find("rename "), 0u) << overDirectory.message();
  EXPECT_NE(overDirectory.message().find(directoryInTheWay + ": "), std::string::npos);
  EXPECT_EQ(EntriesIn(home.path()), 1u);

  const std::string missingParent = home.File("no-such-dir/file.txt");
  const base::Status noParent = base::WriteFileAtomically(missingParent, "x");
  ASSERT_FALSE(noParent.ok());
  EXPECT_EQ(noParent.message().find("open " + missingParent + ": "), 0u) << noParent.message();
  // Being longer than the prefix shows that some reason follows it, without fixing the system's
  // wording.
  EXPECT_GT(noParent.message().size(), ("open " + missingParent + ": ").size());

  std::string contents = "stale";
  const base::Status notThere = base::ReadWholeFile(home.File("missing.txt"), contents);
  EXPECT_EQ(notThere.message().find("open " + home.File("missing.txt") + ": "), 0u) << notThere.message();
  EXPECT_TRUE(contents.empty());
}

TEST(WriteFileAtomically, AFolderNamedWithLettersBeyondAsciiWorks) {
  // The name is spelled out as UTF-8 bytes, so it does not depend on the encoding the compiler
  // assumes for the source.
  TempHome home("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m");
  const std::string path = base::HomePath("debt-notes.txt");
  EXPECT_EQ(path, home.File("debt-notes.txt"));
  ASSERT_NE(path.find("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m"), std::string::npos);
  const base::Status written = base::WriteFileAtomically(path, "caf\xc3\xa9");
  ASSERT_TRUE(written.ok()) << written.message();
  // The first write creates the file and this one replaces it, so both ways are tried under such a
  // folder.
  ASSERT_TRUE(base::WriteFileAtomically(path, "again").ok());
  std::string contents;
  ASSERT_TRUE(base::ReadWholeFile(path, contents).ok());
  EXPECT_EQ(contents, "again");
  EXPECT_TRUE(fs::exists(home.path() / base::NativePath("debt-notes.txt")));
  EXPECT_EQ(EntriesIn(home.path()), 1u);
}

}  // namespace
