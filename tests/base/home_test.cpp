#include "base/home.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_home.hpp"

namespace {

// Sets $HOME (or unsets it for nullptr) for the life of the object.
class HomeVariable {
 public:
  explicit HomeVariable(const char* value) {
    if (const char* previous = std::getenv("HOME")) previous_ = previous;
    if (value != nullptr) setenv("HOME", value, 1);
    else unsetenv("HOME");
  }
  ~HomeVariable() {
    if (previous_) setenv("HOME", previous_->c_str(), 1);
    else unsetenv("HOME");
  }

 private:
  std::optional<std::string> previous_;
};

TEST(HomePath, JoinsTheHomeDirectoryWithOneSeparatorAndCleans) {
  struct Case {
    const char* home;
    const char* path;
  };
  const Case cases[] = {
      {"/home/ann", "/home/ann/debt.db"},
      {"/home/ann/", "/home/ann/debt.db"},
      {"/home//ann/./", "/home/ann/debt.db"},
      {"/home/bob/../ann", "/home/ann/debt.db"},
      {"/", "/debt.db"},
      {"relative/dir", "relative/dir/debt.db"},
  };
  for (const Case& c : cases) {
    HomeVariable home(c.home);
    EXPECT_EQ(base::HomeDirectory(), std::optional<std::string>(c.home));
    EXPECT_EQ(base::HomePath("debt.db"), c.path) << c.home;
  }
}

TEST(HomePath, EmptyOrUnsetHomeIsAFailedLookupAndGivesTheBareName) {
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
  EXPECT_EQ(base::JoinPath("/tmp/x", "debt.json"), "/tmp/x/debt.json");
}

}  // namespace
