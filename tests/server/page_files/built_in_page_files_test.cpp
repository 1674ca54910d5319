#include "shell/server/page_files/built_in_page_files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/server/page_server.hpp"

namespace {

using shell::server::BuiltInPageFiles;
using shell::server::PageServer;
using shell::server::Request;

std::string ContentType(const shell::server::Response& response) {
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Type") return value;
  }
  return "";
}

// The page's build output as the program holds it: index.html, the script that starts the
// page's own once its first frame is shown, the page's start-up script and the ones fetched on
// first use (the plan chart, the progress chart, the debt, delete, entry, terms, About, settings and backups dialogs, the
// statement import and whole-ledger dialogs with the pager they share, the frame the form dialogs share, the notes
// editor, the web-font loader, the Roboto faces' script), one
// stylesheet, the six Roboto faces (three weights) and the icon font (woff2 only), and the notices of the
// open-source components, served with their types.
TEST(BuiltInPageFiles, HoldTheBuiltPageUnderFrontendDist) {
  const PageServer server(BuiltInPageFiles(), "/* m */", "/* r */");
  EXPECT_EQ(server.Root(), "frontend/dist");
  std::map<std::string, int> byType;
  for (const auto& file : BuiltInPageFiles()) {
    ASSERT_TRUE(file.path.starts_with("frontend/dist/")) << file.path;
    EXPECT_GT(file.size, 0u) << file.path;
    const std::string path(file.path.substr(std::string_view("frontend/dist").size()));
    const auto response = server.Handle(Request{"GET", path, {}});
    ASSERT_EQ(response.status, 200) << path;
    ++byType[ContentType(response)];
  }
  EXPECT_EQ(byType, (std::map<std::string, int>{{"text/html; charset=utf-8", 1},
                                                {"text/javascript; charset=utf-8", 19},
                                                {"text/css; charset=utf-8", 1},
                                                {"font/woff2", 7},
                                                {"application/json", 1}}));
}

// The notices the About dialog shows are this build's: the page's components and the native
// ones the build compiles in or links, not the page build's list alone.
TEST(BuiltInPageFiles, ServeTheBuildsNotices) {
  const PageServer server(BuiltInPageFiles(), "/* m */", "/* r */");
  const auto response = server.Handle(Request{"GET", "/third-party-notices.json", {}});
  ASSERT_EQ(response.status, 200);
  const std::string_view body = response.Body();
  EXPECT_NE(body.find("\"part\": \"page\""), std::string::npos);
  EXPECT_NE(body.find("\"part\": \"program\""), std::string::npos);
  EXPECT_NE(body.find("\"name\": \"SQLiteCpp\""), std::string::npos);
}

TEST(BuiltInPageFiles, TheIndexGetsTheBridgeScriptsFirstInItsHead) {
  const PageServer server(BuiltInPageFiles(), "/* m */", "/* r */");
  const auto response = server.Handle(Request{"GET", "/", {}});
  ASSERT_EQ(response.status, 200);
  const std::string_view body = response.Body();
  const size_t head = body.find("<head>");
  ASSERT_NE(head, std::string_view::npos);
  const std::string_view scripts =
      "<script src=\"/__bridge/messaging.js\"></script><script src=\"/__bridge/runtime.js\"></script>";
  EXPECT_EQ(body.substr(head + 6, scripts.size()), scripts);
  // The built index holds the page's first frame in its app element.
  EXPECT_NE(body.find("<div id=\"app\" data-first-frame>"), std::string_view::npos);
}

}  // namespace
