// Bad input for the page server, in bounded amounts: generated methods, paths and headers,
// each checked by the same check the fuzz target runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/log_sinks.hpp"
#include "tests/server/page_request_check.hpp"

namespace {

// Builds requests from pieces that are awkward for a path or header parser, mixed with ordinary
// ones. The text form is the method, the path and then each header as "name:value", separated by
// line breaks.
class RequestGenerator {
 public:
  explicit RequestGenerator(uint32_t seed) : random_(seed) {}

  std::string Request() {
    std::string bytes = Method() + "\n" + Path();
    // From 0 to 3 headers; names may repeat.
    const int headers = static_cast<int>(random_() % 4);
    for (int i = 0; i < headers; ++i) bytes += "\n" + Header();
    return bytes;
  }

 private:
  const std::string& Pick(const std::vector<std::string>& from) { return from[random_() % from.size()]; }

  std::string Method() {
    // Pick returns a reference into the temporary list, so the string must be copied within this
    // statement.
    std::string method = Pick({"GET", "POST", "HEAD", "PUT", "OPTIONS", "", "GETS", "G\0T"});
    for (char& c : method) {
      // Lowers each capital with a chance of one half, so "GET" may become "gEt".
      if (random_() % 2 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return method;
  }

  std::string Path() {
    static const std::vector<std::string> pieces = {
        "/", "//", ".", "..", "%2e", "%2E%2e", "%2f", "%2F", "%00", "%", "%zz", "index.html", "app.js",
        "assets", "sub", "font.woff2", "secret.txt", "site", "sitex", "other", "deeper", "__bridge",
        "messaging.js", "?", "#", "\\", "\xff", " "};
    // One path in eight starts without its slash.
    std::string path = random_() % 8 ? "/" : "";
    const int count = static_cast<int>(random_() % 10);
    for (int i = 0; i < count; ++i) path += Pick(pieces);
    return path;
  }

  std::string Header() {
    static const std::vector<std::string> names = {"Range", "range", "If-Range", "If-Match", "If-None-Match", "X"};
    static const std::vector<std::string> values = {
        "bytes=0-0", "bytes=-5", "bytes=3-", "bytes=0-1,4-6", "bytes=0-,0-", "bytes=9999999999999999999999-",
        "bytes=5-2", "bytes=", "bytes=-0", "items=0-1", "*", "\"x\"", "W/\"x\"", "\"", "bytes=1-2,-1,3-",
        ",,,", "bytes=0-18446744073709551615", "bytes=18446744073709551615-"};
    std::string value = Pick(values);
    // One value in five gets a random last byte, which may be a control character or not valid
    // UTF-8.
    if (random_() % 5 == 0) value += static_cast<char>(random_());
    return Pick(names) + ":" + value;
  }

  std::mt19937 random_;
};

TEST(RandomizedPageRequests, EveryAnswerKeepsTheRules) {
  // Refused requests are logged; keep the run's standard error readable.
  const base::LogSink previous = base::SetLogSink(base::LogChannel::Tagged, [](const std::string&) {});
  // The seed is fixed so that a failing request can be met again by running the test once more.
  RequestGenerator generator(0x5e7e);
  for (int round = 0; round < 30000; ++round) {
    const std::string request = generator.Request();
    // An empty string means that no rule was broken; otherwise the text names the problem.
    const std::string problem = server_test::CheckPageRequest(request);
    // Stops at the first problem. PrintToString escapes unprintable bytes, so the request can be
    // read from the output.
    ASSERT_EQ(problem, "") << "request: " << testing::PrintToString(request);
  }
  base::SetLogSink(base::LogChannel::Tagged, previous);
}

}  // namespace
