/*
 * Checks how paths are built from the home directory and taken apart again, and where the per-user
 * settings and data folders lie on each platform. The tests steer the code through environment
 * variables held by guard objects, so each lookup sees a chosen value and the guards' scopes
 * decide how long it lasts. The variables belong to the whole process, so a lookup has to come
 * after its guard is built. Expected text differs by platform, chosen through `OnWindows`.
 */
#include "base/home.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_home.hpp"

namespace {

// Sets the home variable ($HOME, %USERPROFILE%), or unsets it for nullptr, for the life of
// the object.
class HomeVariable : public EnvironmentVariable {
 public:
  // An empty string is passed on as a value and nullptr as nullopt, so "set to nothing" and "not
  // set" stay two separate requests.
  explicit HomeVariable(const char* value)
      : EnvironmentVariable(std::string(base::HomeVariable()),
                            value != nullptr ? std::optional<std::string>(value) : std::nullopt) {}
};

bool OnWindows() { return base::CurrentPlatform() == base::Platform::Windows; }

struct JoinCase {
  const char* home;
  const char* path;
};

// The tables are built once, on the first call, and live to the end of the program, so the
// returned reference stays valid.
const std::vector<JoinCase>& JoinCases() {
  static const std::vector<JoinCase> posix = {
      {"/home/ann", "/home/ann/debt.db"},
      {"/home/ann/", "/home/ann/debt.db"},
      {"/home//ann/./", "/home/ann/debt.db"},
      {"/home/bob/../ann", "/home/ann/debt.db"},
      {"/", "/debt.db"},
      {"relative/dir", "relative/dir/debt.db"},
  };
  // Either separator comes in; the platform's own goes out.
  static const std::vector<JoinCase> windows = {
      {"C:\\Users\\ann", "C:\\Users\\ann\\debt.db"},
      {"C:\\Users\\ann\\", "C:\\Users\\ann\\debt.db"},
      {"C:/Users/ann", "C:\\Users\\ann\\debt.db"},
      {"C:\\Users\\\\ann\\.\\", "C:\\Users\\ann\\debt.db"},
      {"C:\\Users\\bob\\..\\ann", "C:\\Users\\ann\\debt.db"},
      {"C:\\", "C:\\debt.db"},
      {"\\\\server\\share\\ann", "\\\\server\\share\\ann\\debt.db"},
      {"relative/dir", "relative\\dir\\debt.db"},
  };
  return OnWindows() ? windows : posix;
}

TEST(HomePath, JoinsTheHomeDirectoryWithOneSeparatorAndCleans) {
  for (const JoinCase& c : JoinCases()) {
    // Built anew in each pass, so one case's home is gone before the next one is set.
    HomeVariable home(c.home);
    // The home comes back exactly as set; cleaning happens in the join. "/home//ann/./" is
    // returned as it stands, while HomePath gives "/home/ann/debt.db".
    EXPECT_EQ(base::HomeDirectory(), std::optional<std::string>(c.home));
    EXPECT_EQ(base::HomePath("debt.db"), c.path) << c.home;
  }
}

TEST(HomePath, EmptyOrUnsetHomeIsAFailedLookupAndGivesTheBareName) {
  // The cast gives both list elements the type const char*; with a plain nullptr the list would
  // have no common type to deduce.
  for (const char* value : {"", static_cast<const char*>(nullptr)}) {
    HomeVariable home(value);
    EXPECT_EQ(base::HomeDirectory(), std::nullopt);
    EXPECT_EQ(base::HomePath("debt-notes.txt"), "debt-notes.txt");
  }
}

TEST(HomePath, FollowsTheTemporaryHome) {
  TempHome home;
  EXPECT_EQ(base::HomePath("debt.json"), home.File("debt.json"));
}

TEST(JoinPath, EmptyDirectoryGivesTheBareName) {
  EXPECT_EQ(base::JoinPath("", "debt.json"), "debt.json");
  // Joining also rewrites the directory's own separators, so on Windows "/tmp/x" comes out as
  // "\tmp\x".
  EXPECT_EQ(base::JoinPath("/tmp/x", "debt.json"), OnWindows() ? "\\tmp\\x\\debt.json" : "/tmp/x/debt.json");
}

TEST(PathParts, NameFolderAndStemOfAPath) {
  EXPECT_EQ(base::FileNameOf("/home/ann/debt.db"), "debt.db");
  EXPECT_EQ(base::FolderOf("/home/ann/debt.db"), "/home/ann");
  EXPECT_EQ(base::StemOf("/home/ann/debt.db"), "debt");
  EXPECT_EQ(base::FileNameOf("debt.json"), "debt.json");
  // A path without a separator has the folder "", not ".".
  EXPECT_EQ(base::FolderOf("debt.json"), "");
  EXPECT_EQ(base::StemOf("debt-notes.txt"), "debt-notes");
}

TEST(PathParts, WindowsTakesEitherSeparator) {
  SKIP_UNLESS_WINDOWS("a backslash is a separator only there");
  EXPECT_EQ(base::FileNameOf("C:\\Users\\ann\\debt.db"), "debt.db");
  EXPECT_EQ(base::FolderOf("C:\\Users\\ann\\debt.db"), "C:\\Users\\ann");
  EXPECT_EQ(base::FileNameOf("C:\\Users/ann\\debt.db"), "debt.db");
  // Unlike JoinPath, FolderOf cuts the text and leaves the separators as they came.
  EXPECT_EQ(base::FolderOf("C:/Users/ann/debt.db"), "C:/Users/ann");
  EXPECT_EQ(base::StemOf("C:\\Users\\ann\\debt.db"), "debt");
}

TEST(HomePath, AHomeNamedWithLettersBeyondAsciiIsKeptAsUtf8) {
  // Each letter beyond ASCII is two UTF-8 bytes here, such as c3 ab for ë. They are spelled as
  // escapes so that the test does not depend on the source encoding.
  TempHome home("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m");
  EXPECT_EQ(base::HomeDirectory(), home.Path());
  EXPECT_EQ(base::FileNameOf(*base::HomeDirectory()), "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m");
  EXPECT_EQ(base::HomePath("debt.db"), home.File("debt.db"));
}

TEST(UserConfigDirectory, IsTheSettingsFolderOfThePlatform) {
  TempHome home;
  // Both variables are cleared first, since a value from the machine running the test would win
  // over the default below the home.
  EnvironmentVariable xdg("XDG_CONFIG_HOME", std::nullopt);
  EnvironmentVariable appData("APPDATA", std::nullopt);
  EXPECT_EQ(base::UserConfigDirectory(), OnWindows() ? home.File("AppData/Roaming") : home.File(".config"));
  const std::string elsewhere = home.File("elsewhere");
  // Declared after the guard that cleared the same variable, so it is destroyed first and the
  // original value is put back last.
  EnvironmentVariable set(OnWindows() ? "APPDATA" : "XDG_CONFIG_HOME", elsewhere);
  EXPECT_EQ(base::UserConfigDirectory(), elsewhere);
}

TEST(UserDataDirectory, IsTheDataFolderOfThePlatform) {
  TempHome home;
  EnvironmentVariable xdg("XDG_DATA_HOME", std::nullopt);
  EnvironmentVariable localAppData("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(base::UserDataDirectory(), OnWindows() ? home.File("AppData/Local") : home.File(".local/share"));
  {
    // A relative XDG path is passed over and the default is used. The inner block ends this
    // setting before the absolute one is tried.
    EnvironmentVariable relative("XDG_DATA_HOME", "relative/data");
    if (!OnWindows()) {
      EXPECT_EQ(base::UserDataDirectory(), home.File(".local/share"));
    }
  }
  const std::string elsewhere = home.File("elsewhere");
  EnvironmentVariable set(OnWindows() ? "LOCALAPPDATA" : "XDG_DATA_HOME", elsewhere);
  EXPECT_EQ(base::UserDataDirectory(), elsewhere);
}

}  // namespace
