/*
 * Checks how a note's text and title reach the disk and come back byte for byte, and what is left
 * behind when that fails. The fixture gives a test a temporary home and a note titled debt-notes,
 * whose file is the title plus .txt in that home. The tests drive the note through its update,
 * save and read calls, then look at the file with a separate raw read, so a mistake shared by the
 * note's writing and reading still shows. Failures are compared across the returned status, the
 * captured error log and the body kept in memory.
 */
#include "backend/notes/note.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/log.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::LogCapture;
using base::LogLevel;

// Binary mode keeps CRLF and other bytes untranslated. A file that cannot be opened also gives "",
// so tests for an empty file ask fs::file_size instead, which throws when the file is missing.
std::string Contents(const std::string& path) {
  std::ifstream in(base::NativePath(path), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class NoteFile : public ::testing::Test {
 protected:
  std::string NotesFile(const std::string& title = "debt-notes") const {
    return home_.File(title + ".txt");
  }
  // Declared before note_, so the home exists before the note is made and outlives it.
  TempHome home_;
  notes::Note note_{"debt-notes", ""};
};

TEST_F(NoteFile, FirstReadGivesEmptyTextLogsOneErrorAndCreatesNothing) {
  SKIP_ON_WINDOWS("POSIX error texts");
  // The non-empty starting body shows that a failed read clears the old text instead of leaving
  // it.
  notes::Note note("debt-notes", "stale body");
  LogCapture capture;
  EXPECT_EQ(note.ReadNotes(), "");
  EXPECT_EQ(note.Body(), "");
  EXPECT_EQ(capture.Messages(LogLevel::Error),
            std::vector<std::string>{"open " + NotesFile() + ": No such file or directory"});
  EXPECT_EQ(capture.Lines().size(), 1u);
  EXPECT_FALSE(fs::exists(NotesFile()));
}

TEST_F(NoteFile, AnyBytesAreWrittenAndReadBackExactly) {
  // The third text needs its explicit length, or the string would stop at the embedded NUL; 13
  // bytes also take in the literal's closing NUL. The fourth is 3 MiB long.
  const std::string texts[] = {
      "line one\nline two\r\nthird\rno end",
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xb3",
      std::string("nul\0inside\xff\xfe", 13),
      std::string(3 << 20, 'n'),
      "\xef\xbb\xbfstarts with a byte-order mark",
  };
  for (const std::string& text : texts) {
    LogCapture capture;
    ASSERT_TRUE(note_.UpdateNotesBody(text).ok());
    EXPECT_EQ(Contents(NotesFile()), text);
    // A second note with an empty body can only get the text from the file, not from memory.
    notes::Note fresh("debt-notes", "");
    EXPECT_EQ(fresh.ReadNotes(), text);
    EXPECT_TRUE(capture.Lines().empty());
  }
}

TEST_F(NoteFile, EmptyBodyTruncatesTheFileToZeroBytes) {
  ASSERT_TRUE(note_.UpdateNotesBody("something long").ok());
  ASSERT_TRUE(note_.UpdateNotesBody("").ok());
  EXPECT_EQ(fs::file_size(NotesFile()), 0u);
}

TEST_F(NoteFile, ANewFileIsPrivateAndAnExistingOneKeepsItsBits) {
  ASSERT_TRUE(note_.UpdateNotesBody("x").ok());
  EXPECT_MODE_BITS(NotesFile(), 0600);
  // Since a save ends in a rename, the replacement file has to take over the bits of the one it
  // replaces.
  fs::permissions(NotesFile(), fs::perms(0644));
  ASSERT_TRUE(note_.UpdateNotesBody("y").ok());
  EXPECT_MODE_BITS(NotesFile(), 0644);
}

TEST_F(NoteFile, UnderUmaskZeroANewFileIsStillPrivate) {
  SKIP_ON_WINDOWS("mode bits");
  // The umask belongs to the whole process. It is put back before the first assertion, because a
  // failing ASSERT leaves the function and later tests would then run with a umask of 0.
  const mode_t previous = umask(0);
  const base::Status saved = note_.UpdateNotesBody("x");
  umask(previous);
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_MODE_BITS(NotesFile(), 0600);
}

TEST_F(NoteFile, AFailedSaveIsLoggedAndReturnedAndTheBodyIsKept) {
  SKIP_ON_WINDOWS("POSIX error texts");
  // A directory at the file's path makes the save's last step fail: POSIX refuses to rename a file
  // over a directory.
  fs::create_directory(NotesFile());
  LogCapture capture;
  const base::Status saved = note_.UpdateNotesBody("kept in memory");
  ASSERT_FALSE(saved.ok());
  // Unlike a text over the size limit, a text that could not be written stays in the body, so a
  // later save can try again.
  EXPECT_EQ(note_.Body(), "kept in memory");
  EXPECT_EQ(saved.message().find("rename "), 0u) << saved.message();
  EXPECT_NE(saved.message().find(NotesFile() + ": Is a directory"), std::string::npos);
  EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{saved.message()});
}

TEST_F(NoteFile, NotesUpToTheLimitAreStoredAndLargerOnesRefusedLeavingTheStoredNotes) {
  const std::string atLimit(notes::kMaxNotesBytes, 'a');
  ASSERT_TRUE(note_.UpdateNotesBody(atLimit).ok());
  EXPECT_EQ(Contents(NotesFile()).size(), notes::kMaxNotesBytes);

  // A short known text replaces the large one, so the checks after the refusal can tell whether
  // the body or the file changed.
  ASSERT_TRUE(note_.UpdateNotesBody("stored").ok());
  LogCapture capture;
  const base::Status refused = note_.UpdateNotesBody(std::string(notes::kMaxNotesBytes + 1, 'b'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "notes may hold at most 16 MiB (16777216 bytes); this text has 16777217 bytes");
  EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{refused.message()});
  EXPECT_EQ(note_.Body(), "stored");
  EXPECT_EQ(Contents(NotesFile()), "stored");
  EXPECT_EQ(note_.ReadNotes(), "stored");
}

TEST_F(NoteFile, ASaveIntoAMissingDirectoryNamesThePathAndReason) {
  SKIP_ON_WINDOWS("POSIX error texts");
  // The home changes after note_ was made, and the error names the new place: the path is worked
  // out at the time of the save.
  EnvironmentVariable home(std::string(base::HomeVariable()), home_.File("missing"));
  LogCapture capture;
  const base::Status saved = note_.Save();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.message(),
            "open " + home_.File("missing/debt-notes.txt") + ": No such file or directory");
}

TEST_F(NoteFile, AFailedReadOfAnExistingPathEmptiesTheBody) {
  SKIP_ON_WINDOWS("POSIX error texts");
  // POSIX lets a directory be opened for reading and fails only at the read, so the message begins
  // with "read" and not "open".
  fs::create_directory(NotesFile());
  notes::Note note("debt-notes", "old");
  LogCapture capture;
  EXPECT_EQ(note.ReadNotes(), "");
  EXPECT_EQ(capture.Messages(LogLevel::Error),
            std::vector<std::string>{"read " + NotesFile() + ": Is a directory"});
}

TEST_F(NoteFile, SaveWritesWhateverTheBodyHoldsEvenAfterAFailedRead) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // note saves over it.
  std::ofstream(NotesFile()) << "on disk";
  notes::Note note("debt-notes", "set at start");
  ASSERT_TRUE(note.Save().ok());
  EXPECT_EQ(Contents(NotesFile()), "set at start");
  fs::remove(NotesFile());
  LogCapture capture;
  // The file is gone, so this read empties the body, and the save after it writes zero bytes.
  note.ReadNotes();
  ASSERT_TRUE(note.Save().ok());
  EXPECT_EQ(fs::file_size(NotesFile()), 0u);
}

TEST_F(NoteFile, RenamingBeforeAnySaveFailsAndKeepsTheTitle) {
  SKIP_ON_WINDOWS("POSIX error texts");
  LogCapture capture;
  // Nothing was saved yet, so the rename has no source file. The title changes only when the
  // rename succeeds.
  const base::Status renamed = note_.UpdateNotesTitle("other");
  ASSERT_FALSE(renamed.ok());
  EXPECT_EQ(renamed.message(), "rename " + NotesFile() + " " + NotesFile("other") +
                                   ": No such file or directory");
  EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{renamed.message()});
  EXPECT_EQ(note_.Title(), "debt-notes");
}

TEST_F(NoteFile, RenamingReplacesAnExistingFileAndLaterOperationsUseTheNewName) {
  ASSERT_TRUE(note_.UpdateNotesBody("mine").ok());
  std::ofstream(NotesFile("other")) << "theirs";
  ASSERT_TRUE(note_.UpdateNotesTitle("other").ok());
  EXPECT_EQ(note_.Title(), "other");
  EXPECT_FALSE(fs::exists(NotesFile()));
  EXPECT_EQ(Contents(NotesFile("other")), "mine");
  ASSERT_TRUE(note_.UpdateNotesBody("again").ok());
  EXPECT_EQ(Contents(NotesFile("other")), "again");
  EXPECT_EQ(note_.ReadNotes(), "again");

  // A note made with the old title looks for the old file: the rename leaves no trace that a new
  // note could follow.
  notes::Note afterRestart("debt-notes", "");
  LogCapture capture;
  EXPECT_EQ(afterRestart.ReadNotes(), "");
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
}

TEST_F(NoteFile, ATitleThatIsNotAFileNameIsRefused) {
  ASSERT_TRUE(note_.UpdateNotesBody("x").ok());
  // With a saved file and an existing sub directory, a plain rename to sub/inner could succeed, so
  // only the check of the name can refuse it.
  fs::create_directory(home_.File("sub"));
  for (std::string title : {std::string("sub/inner"), std::string("../outside"),
                            std::string("/tmp/abs"), std::string("a\0b", 3)}) {
    LogCapture capture;
    const base::Status renamed = note_.UpdateNotesTitle(title);
    EXPECT_FALSE(renamed.ok()) << title;
    EXPECT_NE(renamed.message().find("invalid name"), std::string::npos);
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
    EXPECT_EQ(note_.Title(), "debt-notes");
  }
  EXPECT_TRUE(fs::exists(NotesFile()));
  EXPECT_TRUE(fs::is_empty(home_.path() / "sub"));
}

TEST_F(NoteFile, OverlappingCallsAlwaysLeaveOneWholeBodyInTheFile) {
  // Different letters and lengths make a mixed or cut body differ from both. Threads 0 and 2 write
  // the first, 1 and 3 the second.
  const std::string bodies[] = {std::string(200000, 'a'), std::string(100000, 'b')};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(note_.UpdateNotesBody(bodies[t % 2]).ok());
        // Another thread may have saved in between, so either whole body is a correct answer here.
        const std::string read = note_.ReadNotes();
        EXPECT_TRUE(read == bodies[0] || read == bodies[1]) << read.size();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string final = Contents(NotesFile());
  EXPECT_TRUE(final == bodies[0] || final == bodies[1]);
  // One entry in the home means that the 80 saves left no temporary files behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_.path()), fs::directory_iterator()), 1);
}

// What the skipped cases above check, without the system's own wording: a failure names the
// operation and the path, then the system's reason.
TEST_F(NoteFile, FailuresNameTheOperationThePathAndAReason) {
  LogCapture capture;
  EXPECT_EQ(note_.ReadNotes(), "");
  const std::vector<std::string> errors = capture.Messages(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].find("open " + NotesFile() + ": "), 0u) << errors[0];
  EXPECT_FALSE(fs::exists(NotesFile()));

  // Must come before the directory is created below, which would give the rename a source.
  const base::Status renamed = note_.UpdateNotesTitle("other");
  ASSERT_FALSE(renamed.ok());
  EXPECT_EQ(renamed.message().find("rename " + NotesFile() + " " + NotesFile("other") + ": "), 0u)
      << renamed.message();
  EXPECT_EQ(note_.Title(), "debt-notes");

  fs::create_directory(NotesFile());
  const base::Status saved = note_.UpdateNotesBody("kept in memory");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.message().find("rename "), 0u) << saved.message();
  EXPECT_NE(saved.message().find(NotesFile() + ": "), std::string::npos) << saved.message();
  EXPECT_EQ(note_.Body(), "kept in memory");
}

TEST(NoteInAProfile, AHomeNamedWithLettersBeyondAsciiKeepsTheNotes) {
  TempHome home("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m");
  notes::Note note("debt-notes", "");
  // Begins with a byte-order mark and holds bytes that are not valid UTF-8, so any conversion of
  // the text would show.
  const std::string text = "\xef\xbb\xbfline\r\nnot UTF-8: \xff\xc3(\r\n";
  ASSERT_TRUE(note.UpdateNotesBody(text).ok());
  EXPECT_EQ(Contents(home.File("debt-notes.txt")), text);
  notes::Note fresh("debt-notes", "");
  EXPECT_EQ(fresh.ReadNotes(), text);
}

TEST(NoteInAProfile, WithoutAHomeTheNotesAreTheBareFileInTheWorkingDirectory) {
  TempDirectory directory;
  WorkingDirectory inside(directory.path());
  // With nullopt the variable is unset, not empty, and the file name is then used without a
  // directory.
  EnvironmentVariable noHome(std::string(base::HomeVariable()), std::nullopt);
  notes::Note note("debt-notes", "");
  ASSERT_TRUE(note.UpdateNotesBody("here").ok());
  EXPECT_EQ(Contents(directory.File("debt-notes.txt")), "here");
}

}  // namespace
