/*
 * Pins down which addresses belong to the page and which request target each one yields. The two
 * answers part ways on a blob address: IsPageOrigin accepts it, while PageRequestTarget has no
 * target for it.
 */
#include "shell/webview2/page_origin.hpp"

#include <gtest/gtest.h>

namespace shell::webview2 {
namespace {

TEST(PageOrigin, OnlyOurHostOnPlainHttpWithoutPortOrUser) {
  struct Case {
    const char* uri;
    bool page;
  } cases[] = {
      {"http://tallowin.invalid/", true},
      {"HTTP://Tallowin.INVALID/assets/a.js", true},
      {"http://tallowin.invalid", true},
      {"blob:http://tallowin.invalid/3f1e", true},
      {"https://tallowin.invalid/", false},
      {"http://tallowin.invalid:80/", false},
      {"http://user@tallowin.invalid/", false},
      {"http://tallowin.invalid.example.com/", false},
      {"http://evil.example/http://tallowin.invalid/", false},
      {"data:text/html,hi", false},
      {"", false},
  };
  // Expectations rather than assertions, so one wrong address does not hide the rest; the streamed
  // address tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(IsPageOrigin(c.uri), c.page) << c.uri;
}

TEST(PageOrigin, RequestTargetKeepsPathAndQueryAndDropsTheFragment) {
  EXPECT_EQ(PageRequestTarget("http://tallowin.invalid/"), "/");
  EXPECT_EQ(PageRequestTarget("http://tallowin.invalid"), "/");
  // A query that directly follows the host still gets the root path: "?x=1" turns into "/?x=1".
  EXPECT_EQ(PageRequestTarget("http://tallowin.invalid?x=1"), "/?x=1");
  // The percent escape stays undecoded.
  EXPECT_EQ(PageRequestTarget("http://tallowin.invalid/assets/a%20b.js?v=1#top"),
            "/assets/a%20b.js?v=1");
  EXPECT_EQ(PageRequestTarget("https://fonts.example.com/css"), std::nullopt);
  EXPECT_EQ(PageRequestTarget("blob:http://tallowin.invalid/3f1e"), std::nullopt);
}

}  // namespace
}  // namespace shell::webview2
