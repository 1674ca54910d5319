/*
 * Checks how CleanRequestPath turns the path of a request into a name below the page root and a
 * flag for a final slash. A table fixes exact results for known paths, and a randomized test then
 * checks on 20000 composed paths that no result could step out of the root.
 */
#include "shell/server/request_path.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using shell::server::CleanRequestPath;

struct PathCase {
  std::string path;
  std::string name;
  // Kept apart from the name, which never ends in a slash: "/assets/" and "/assets" both give
  // "assets" and differ only here.
  bool finalSlash;
};

class CleanRequestPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(CleanRequestPathTest, ResolvesBelowTheRoot) {
  const auto clean = CleanRequestPath(GetParam().path);
  EXPECT_EQ(clean.name, GetParam().name) << GetParam().path;
  EXPECT_EQ(clean.finalSlash, GetParam().finalSlash) << GetParam().path;
}

// Escapes are decoded before segments are resolved, so "%2e%2e" climbs like ".." and "%2F"
// separates like "/". Climbing above the root is dropped, not refused. A "%" without two hex
// digits stays as it is, and a backslash is an ordinary character. The query is cut first:
// "/a?b/../../c" gives "a".
INSTANTIATE_TEST_SUITE_P(
    Paths, CleanRequestPathTest,
    testing::Values(PathCase{"/", "", true}, PathCase{"", "", false}, PathCase{"/index.html", "index.html", false},
                    PathCase{"/assets/app.js?v=1", "assets/app.js", false},
                    PathCase{"/assets/app.js#top", "assets/app.js", false},
                    PathCase{"/assets/", "assets", true}, PathCase{"/assets", "assets", false},
                    PathCase{"//assets//app.js", "assets/app.js", false},
                    PathCase{"/./assets/./app.js", "assets/app.js", false},
                    PathCase{"/assets/../index.html", "index.html", false},
                    PathCase{"/../../etc/passwd", "etc/passwd", false}, PathCase{"/..", "", false},
                    PathCase{"/%2e%2e/%2E%2E/secret", "secret", false},
                    PathCase{"/..%2f..%2fsecret", "secret", false},
                    PathCase{"/a%20b.js", "a b.js", false}, PathCase{"/100%", "100%", false},
                    PathCase{"/%zz%4", "%zz%4", false}, PathCase{"/a%2F", "a", true},
                    PathCase{"/a/b/../../../c", "c", false}, PathCase{"/a?b/../../c", "a", false},
                    PathCase{"/a\\..\\b", "a\\..\\b", false}));

TEST(CleanRequestPath, NoPathLeavesTheRoot) {
  // Whatever the request, the name has no "." or ".." segment, no empty segment and no
  // leading "/", so joining it below the root stays below the root.
  std::mt19937 random(20240611);
  const std::string pieces[] = {"/", "//", ".", "..", "%2e", "%2E%2e", "%2f", "%2F", "a", "b.js", "?", "#", "%", "\\"};
  for (int round = 0; round < 20000; ++round) {
    std::string path;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) path += pieces[random() % std::size(pieces)];
    const auto clean = CleanRequestPath(path);
    // The added slashes let one search find a bad segment at either end too: a name of ".."
    // becomes "/../".
    const std::string wrapped = "/" + clean.name + "/";
    EXPECT_EQ(wrapped.find("/../"), std::string::npos) << path;
    EXPECT_EQ(wrapped.find("/./"), std::string::npos) << path;
    // An empty name wraps to "//", which is no empty segment.
    if (!clean.name.empty()) {
      EXPECT_EQ(wrapped.find("//"), std::string::npos) << path;
    }
  }
}

}  // namespace
