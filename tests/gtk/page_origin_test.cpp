/*
 * Tests two questions about a URI: whether it belongs to the page's own origin, and which path and
 * query to serve for it. A blob URI can pass the first and still have no target.
 */
#include "shell/gtk/page_origin.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shell::gtk {
namespace {

TEST(PageOrigin, OnlyOurSchemeAndHostWithoutUserOrPort) {
  // Scheme and host ignore case, a missing path becomes "/", and the query stays while the
  // fragment goes. "%2e%2e" counts as ".." although "%20" is left encoded: in /a/%2e%2e/../../c
  // the first step up removes a, the others stay at the root, and c remains.
  struct Case {
    const char* uri;
    bool pageOrigin;
    std::optional<std::string> target;
  } cases[] = {
      {"tallowin://app/", true, "/"},
      {"tallowin://app", true, "/"},
      {"TALLOWIN://App/index.html", true, "/index.html"},
      {"tallowin://app/assets/a.js?v=1", true, "/assets/a.js?v=1"},
      {"tallowin://app/a%20b", true, "/a%20b"},  // percent-decoding is the server's
      {"tallowin://app/a/%2e%2e/../../c", true, "/c"},  // dot segments never climb out
      {"tallowin://app/notes#top", true, "/notes"},
      {"tallowin://other/", false, std::nullopt},
      {"tallowin://app.example.com/", false, std::nullopt},
      {"tallowin://app:8080/", false, std::nullopt},
      {"tallowin://someone@app/", false, std::nullopt},
      {"https://app/", false, std::nullopt},
      {"https://fonts.googleapis.com/css?family=Roboto", false, std::nullopt},
      {"data:text/html,<p>x</p>", false, std::nullopt},
      {"about:blank", false, std::nullopt},
      {"about:srcdoc", false, std::nullopt},
      {"", false, std::nullopt},
      {"not a uri", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPageOrigin(c.uri), c.pageOrigin) << c.uri;
    EXPECT_EQ(PageRequestTarget(c.uri), c.target) << c.uri;
  }
}

TEST(PageOrigin, BlobsMadeByThePageBelongToItButAreNotServed) {
  // The URI after "blob:" is judged, one level deep, so a nested "blob:" is refused.
  EXPECT_TRUE(IsPageOrigin("blob:tallowin://app/6c1f0e2a-0000-4000-8000-000000000000"));
  EXPECT_FALSE(IsPageOrigin("blob:https://example.com/6c1f0e2a"));
  EXPECT_FALSE(IsPageOrigin("blob:blob:tallowin://app/x"));
  EXPECT_FALSE(IsPageOrigin("blob:"));
  EXPECT_EQ(PageRequestTarget("blob:tallowin://app/6c1f0e2a"), std::nullopt);
}

}  // namespace
}  // namespace shell::gtk
