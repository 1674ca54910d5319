/*
 * Checks what PageServer answers when requests are handed to its Handle method as plain values.
 * One table covers methods, paths, statuses and content types; a second sends conditional and
 * range headers for /app.js, whose tag is fetched first with a plain GET. Separate tests cover the
 * choice of root, logging, bodies served without a copy, reserved script paths and multipart
 * answers. The index is expected with two script tags added to it, so its lengths, ranges and tag
 * are those of the rewritten text and not of the file.
 */
#include "shell/server/page_server.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/server/page_server_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using shell::server::PageServer;
using shell::server::Request;
using shell::server::Response;
using namespace server_test;

// Compares names by exact case and returns the first match, so the tests also fix how the server
// spells its header names. No match gives nullopt, which keeps a missing header apart from an
// empty one.
std::optional<std::string> Header(const Response& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// The index as the server must send it: the script tags go directly behind "<head>", whose 6
// characters are the offset added, and so come before everything else in the head.
const std::string kRewrittenIndex = [] {
  std::string index(kIndex);
  index.insert(index.find("<head>") + 6, kScripts);
  return index;
}();

class PageServerTest : public testing::Test {
 protected:
  Response Get(const std::string& path, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return server_.Handle(Request{"GET", path, std::move(headers)});
  }
  // Gives "" when the answer has no tag, so a test that relies on the tag has to check for that
  // first.
  std::string ETagOf(const std::string& path) { return Header(Get(path), "ETag").value_or(""); }

  // gtest makes a new fixture object for each test, so no server state passes from one test to the
  // next. The last two arguments are the bodies expected under /__bridge/messaging.js and
  // /__bridge/runtime.js.
  PageServer server_{Files(), std::string(kMessaging), std::string(kRuntime)};
};

struct RequestCase {
  std::string method;
  std::string path;
  int status;
  std::string body;         // the whole body expected
  std::string contentType;  // "" when none is sent
};

// Lets gtest show a failing case by its method and path instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const RequestCase& c) { return out << c.method << " " << c.path; }

class PageServerRequestTest : public PageServerTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(PageServerRequestTest, AnswersByTheRules) {
  const auto& c = GetParam();
  // Goes to Handle directly because Get fixes the method to "GET".
  const Response response = server_.Handle(Request{c.method, c.path, {}});
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.Body(), c.body);
  EXPECT_EQ(Header(response, "Content-Type").value_or(""), c.contentType);
  // Holds for refusals too: an empty body must still announce a length of "0".
  EXPECT_EQ(Header(response, "Content-Length"), std::to_string(response.Body().size()));
  for (const auto* caching : {"Cache-Control", "Expires", "Pragma", "Last-Modified", "Age"}) {
    EXPECT_FALSE(Header(response, caching).has_value()) << caching;
  }
  // Documents, and only they, keep the page to its own origin.
  const bool document = c.status == 200 && c.contentType.starts_with("text/html");
  EXPECT_EQ(Header(response, "Content-Security-Policy"),
            document ? std::optional<std::string>(PageServer::kContentSecurityPolicy) : std::nullopt);
}

const std::string kHtml = "text/html; charset=utf-8";
const std::string kJs = "text/javascript; charset=utf-8";
const std::string kText = "text/plain; charset=utf-8";

// Methods match in any case but only as a whole word, so "GeT" passes and "GETS" gets 405. The
// method is judged before the path: PUT on a missing file is 405, not 404. Climbing stops at the
// root, so /../secret.txt means site/secret.txt, which does not exist. In "//sub/../a%70p.js" the
// %70 is "p", which leaves app.js. A directory named without its final slash gives 500; with the
// slash its index.html is served, or 404 as for /assets/, which has none. The index of /sub/ comes
// without the script tags.
INSTANTIATE_TEST_SUITE_P(
    Table, PageServerRequestTest,
    testing::Values(
        RequestCase{"GET", "/", 200, kRewrittenIndex, kHtml},
        RequestCase{"get", "/index.html", 200, kRewrittenIndex, kHtml},
        RequestCase{"GeT", "/./index.html?x=1", 200, kRewrittenIndex, kHtml},
        RequestCase{"GET", "/..", 200, kRewrittenIndex, kHtml},
        RequestCase{"GET", "", 200, kRewrittenIndex, kHtml},
        RequestCase{"POST", "/", 405, "", ""},
        RequestCase{"POST", "/index.html", 405, "", ""},
        RequestCase{"POST", "/app.js", 405, "", ""},
        RequestCase{"HEAD", "/app.js", 405, "", ""},
        RequestCase{"PUT", "/missing", 405, "", ""},
        RequestCase{"", "/app.js", 405, "", ""},
        RequestCase{"GETS", "/app.js", 405, "", ""},
        RequestCase{"GET", "/app.js", 200, std::string(kApp), kJs},
        RequestCase{"GET", "/app.js?v=1#x", 200, std::string(kApp), kJs},
        RequestCase{"GET", "//sub/../a%70p.js", 200, std::string(kApp), kJs},
        RequestCase{"GET", "/style.CSS", 200, std::string(kCss), "text/css; charset=utf-8"},
        RequestCase{"GET", "/assets/font.woff2", 200, std::string(kWoff2), "font/woff2"},
        RequestCase{"GET", "/assets/font.woff", 200, std::string(kWoff), "font/woff"},
        RequestCase{"GET", "/assets/font.ttf", 200, std::string(kTtf), "font/ttf"},
        RequestCase{"GET", "/assets/font.eot", 200, kEot, "application/vnd.ms-fontobject"},
        RequestCase{"GET", "/assets/blob.bin", 200, std::string(kBlob), "application/octet-stream"},
        RequestCase{"GET", "/favicon.ico", 404, "", ""},
        RequestCase{"GET", "/assets", 500, "/assets: is a directory\n", kText},
        RequestCase{"GET", "/assets/", 404, "", ""},
        RequestCase{"GET", "/sub", 500, "/sub: is a directory\n", kText},
        RequestCase{"GET", "/sub/", 200, std::string(kSubIndex), kHtml},
        RequestCase{"GET", "/sub/index.html", 200, std::string(kSubIndex), kHtml},
        RequestCase{"GET", "/app.js/", 500, "/app.js: not a directory\n", kText},
        RequestCase{"GET", "/../secret.txt", 404, "", ""},
        RequestCase{"GET", "/%2e%2e/secret.txt", 404, "", ""},
        RequestCase{"GET", "/..%2fsecret.txt", 404, "", ""},
        RequestCase{"GET", "/sub/../../secret.txt", 404, "", ""},
        RequestCase{"GET", "/../sitex/secret.txt", 404, "", ""},
        RequestCase{"GET", "/../other/deeper/index.html", 404, "", ""},
        RequestCase{"GET", "/__bridge/messaging.js", 200, std::string(kMessaging), kJs},
        RequestCase{"GET", "/__bridge/runtime.js?x", 200, std::string(kRuntime), kJs},
        RequestCase{"POST", "/__bridge/runtime.js", 405, "", ""},
        RequestCase{"GET", "/__bridge/", 404, "", ""},
        RequestCase{"GET", "/__bridge/runtime.js/", 404, "", ""}));

TEST_F(PageServerTest, TheRootIsTheDirectoryOfTheTopMostIndex) {
  EXPECT_EQ(server_.Root(), "site");
  using shell::server::PageFile;
  const auto rootOf = [](std::vector<PageFile> files) { return PageServer(files, "", "").Root(); };
  // At equal depth the name that sorts first wins, whatever the order of the list.
  EXPECT_EQ(rootOf({{"b/index.html", Bytes(kIndex), 1}, {"a/index.html", Bytes(kIndex), 1}}), "a");
  // An index at the very top makes the root "", the whole tree.
  EXPECT_EQ(rootOf({{"a/b/index.html", Bytes(kIndex), 1}, {"index.html", Bytes(kIndex), 1}}), "");
  // With no index at all the root is "" as well.
  EXPECT_EQ(rootOf({{"a/app.js", Bytes(kApp), 1}}), "");
  // The file name must be exactly index.html: "myindex.html" does not count, although it lies
  // higher up.
  EXPECT_EQ(rootOf({{"a/myindex.html", Bytes(kIndex), 1}, {"b/c/index.html", Bytes(kIndex), 1}}), "b/c");
}

TEST_F(PageServerTest, RefusalsAreLoggedAtErrorLevel) {
  // The capture has to exist before the requests, as it sees only lines logged while it lives.
  test_support::TaggedLogCapture log;
  Get("/assets");
  Get("/app.js/");
  // A plain 404 leaves no line: the expected list holds just the two 500 answers.
  Get("/favicon.ico");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERR | page server: /assets: is a directory\n",
                                                   "ERR | page server: /app.js: not a directory\n"}));
}

TEST_F(PageServerTest, BodiesPointIntoThePageFilesWithoutCopies) {
  const Response response = Get("/assets/font.woff2");
  // Entry 7 of Files() is the woff2 font. Comparing the pointers, not the bytes, is what proves
  // that nothing was copied.
  EXPECT_EQ(response.body, Files()[7].data);
  EXPECT_TRUE(response.ownedBody.empty());
}

TEST_F(PageServerTest, APageFileMayNotHideAReservedPath) {
  // With index.html at the top the root is "", so the second file would be reached under the same
  // path as the server's own script. The constructor must throw instead of letting one of them win
  // silently.
  const std::array<shell::server::PageFile, 2> files{{{"index.html", Bytes(kIndex), kIndex.size()},
                                                      {"__bridge/runtime.js", Bytes(kApp), kApp.size()}}};
  EXPECT_THROW(PageServer(files, "", ""), std::invalid_argument);
}

TEST_F(PageServerTest, Refuses405WithAllowHeader) {
  EXPECT_EQ(Header(server_.Handle(Request{"DELETE", "/app.js", {}}), "Allow"), "GET");
}

struct RangeCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> headers;  // "$etag" stands for the file's tag
  int status;
  std::string body;
  std::string contentRange;  // "" when none is sent
};

// The case names contain spaces, so they serve as the printed value of the parameter.
std::ostream& operator<<(std::ostream& out, const RangeCase& c) { return out << c.name; }

class ConditionalRequestTest : public PageServerTest, public testing::WithParamInterface<RangeCase> {};

// kApp is "console.log('app')", 18 bytes.
TEST_P(ConditionalRequestTest, FollowsHttpRules) {
  const auto& c = GetParam();
  // The tag is learned from the server and not written into the table, so the cases hold however
  // it is computed. An empty tag stops the test, since "$etag" would then be replaced by nothing.
  const std::string etag = ETagOf("/app.js");
  ASSERT_FALSE(etag.empty());
  auto headers = c.headers;
  for (auto& [name, value] : headers) {
    // The 5 is the length of "$etag". Only the first one in a value is replaced, and what stands
    // around it stays, so "W/$etag" becomes the weak form of the current tag.
    if (const size_t at = value.find("$etag"); at != std::string::npos) value.replace(at, 5, etag);
  }
  const Response response = Get("/app.js", headers);
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.Body(), c.body);
  EXPECT_EQ(Header(response, "Content-Range").value_or(""), c.contentRange);
  // The tag goes with the file or a part of it, and with 304, where the client's copy stays in
  // use. Answers of 412 and 416 are not checked for one.
  if (response.status == 200 || response.status == 206 || response.status == 304) {
    EXPECT_EQ(Header(response, "ETag"), etag);
  }
}

const std::string kWhole(kApp);

// The 18 bytes are numbered 0 to 17. A suffix of 2 starts at 18 - 2 = 16; one longer than the file
// starts at 0. An end past the file is cut to 17, and a start of 18 or more drops that range; when
// none is left the answer is 416. A malformed set is ignored as a whole and gives 200. "0-,0-"
// asks for 36 bytes, more than the file has, so the whole file is sent once. If-Match is judged
// first, then If-None-Match, and Range last.
INSTANTIATE_TEST_SUITE_P(
    Table, ConditionalRequestTest,
    testing::Values(
        RangeCase{"first bytes", {{"Range", "bytes=0-6"}}, 206, "console", "bytes 0-6/18"},
        RangeCase{"header names in any case", {{"rAnGe", "Bytes=0-0"}}, 206, "c", "bytes 0-0/18"},
        RangeCase{"open end", {{"Range", "bytes=12-"}}, 206, "'app')", "bytes 12-17/18"},
        RangeCase{"end past the size", {{"Range", "bytes=12-100"}}, 206, "'app')", "bytes 12-17/18"},
        RangeCase{"suffix", {{"Range", "bytes=-2"}}, 206, "')", "bytes 16-17/18"},
        RangeCase{"suffix longer than the file", {{"Range", "bytes=-100"}}, 206, kWhole, "bytes 0-17/18"},
        RangeCase{"white space in the set", {{"Range", "bytes= 0-0 , 30-40"}}, 206, "c", "bytes 0-0/18"},
        RangeCase{"start past the end", {{"Range", "bytes=18-"}}, 416, "", "bytes */18"},
        RangeCase{"empty suffix", {{"Range", "bytes=-0"}}, 416, "", "bytes */18"},
        RangeCase{"last before first", {{"Range", "bytes=5-2"}}, 200, kWhole, ""},
        RangeCase{"other unit", {{"Range", "items=0-1"}}, 200, kWhole, ""},
        RangeCase{"no ranges", {{"Range", "bytes="}}, 200, kWhole, ""},
        RangeCase{"not numbers", {{"Range", "bytes=a-b"}}, 200, kWhole, ""},
        RangeCase{"one bad range spoils the set", {{"Range", "bytes=0-1,x"}}, 200, kWhole, ""},
        RangeCase{"overlaps adding up past the size", {{"Range", "bytes=0-,0-"}}, 200, kWhole, ""},
        RangeCase{"huge numbers", {{"Range", "bytes=99999999999999999999999-"}}, 416, "", "bytes */18"},
        RangeCase{"matching If-None-Match", {{"If-None-Match", "$etag"}}, 304, "", ""},
        RangeCase{"weak match for If-None-Match", {{"If-None-Match", "\"x\", W/$etag"}}, 304, "", ""},
        RangeCase{"any for If-None-Match", {{"If-None-Match", "*"}}, 304, "", ""},
        RangeCase{"other tag for If-None-Match", {{"If-None-Match", "\"other\""}}, 200, kWhole, ""},
        RangeCase{"matching If-Match", {{"If-Match", "$etag"}}, 200, kWhole, ""},
        RangeCase{"any for If-Match", {{"If-Match", "*"}}, 200, kWhole, ""},
        RangeCase{"other tag for If-Match", {{"If-Match", "\"other\""}}, 412, "", ""},
        RangeCase{"weak tag never matches If-Match", {{"If-Match", "W/$etag"}}, 412, "", ""},
        RangeCase{"If-Match before If-None-Match", {{"If-Match", "\"x\""}, {"If-None-Match", "$etag"}}, 412, "", ""},
        RangeCase{"If-None-Match before Range", {{"If-None-Match", "$etag"}, {"Range", "bytes=0-1"}}, 304, "", ""},
        RangeCase{"If-Range with the current tag", {{"If-Range", "$etag"}, {"Range", "bytes=0-1"}}, 206, "co",
                  "bytes 0-1/18"},
        RangeCase{"If-Range with another tag", {{"If-Range", "\"old\""}, {"Range", "bytes=0-1"}}, 200, kWhole, ""},
        RangeCase{"If-Range with a date", {{"If-Range", "Wed, 21 Oct 2015 07:28:00 GMT"}, {"Range", "bytes=0-1"}},
                  200, kWhole, ""}));

TEST_F(PageServerTest, SeveralRangesComeAsMultipartByteranges) {
  // Bytes 0-1 and the last two, 16-17, do not touch, so they come as two parts.
  const Response response = Get("/app.js", {{"Range", "bytes=0-1,-2"}});
  ASSERT_EQ(response.status, 206);
  const std::string type = Header(response, "Content-Type").value_or("");
  ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary="));
  // The boundary is the server's choice, so it is taken from the header and then used to build the
  // expected body.
  const std::string boundary = type.substr(type.find('=') + 1);
  // Compared as a whole because each line break counts: a blank line ends the headers of a part,
  // and the last boundary carries two more dashes.
  EXPECT_EQ(response.Body(), "--" + boundary + "\r\nContent-Type: text/javascript; charset=utf-8\r\n" +
                                 "Content-Range: bytes 0-1/18\r\n\r\nco\r\n--" + boundary +
                                 "\r\nContent-Type: text/javascript; charset=utf-8\r\n" +
                                 "Content-Range: bytes 16-17/18\r\n\r\n')\r\n--" + boundary + "--\r\n");
  EXPECT_EQ(Header(response, "Content-Length"), std::to_string(response.Body().size()));
}

TEST_F(PageServerTest, TheIndexAnswersRangesOfItsRewrittenForm) {
  // The last 9 bytes are a line break, "</html>" and another line break. They lie behind the
  // inserted tags, so this holds only if the offsets are counted in the rewritten text.
  const Response response = Get("/", {{"Range", "bytes=-9"}});
  EXPECT_EQ(response.status, 206);
  EXPECT_EQ(response.Body(), kRewrittenIndex.substr(kRewrittenIndex.size() - 9));
  // "/" and "/index.html" are one document, so the tag of one must be valid for the other.
  EXPECT_EQ(Get("/", {{"If-None-Match", ETagOf("/index.html")}}).status, 304);
  EXPECT_NE(ETagOf("/"), ETagOf("/sub/"));
}

}  // namespace
