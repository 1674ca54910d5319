/*
 * Runs command lines through ParseOptions and compares what comes back, one table for each group
 * of options. An empty result means the whole line is refused, while an accepted line can still
 * leave single options unset. Each loop first compares acceptance and then the values, with the
 * arguments in brackets as the failure text so that empty ones and spaces show.
 */
#include "devhost/options.hpp"

#include <gtest/gtest.h>

namespace devhost {
namespace {

TEST(ParseOptions, ReadsThePort) {
  struct Case {
    std::vector<std::string> args;
    std::optional<uint16_t> port;
  };
  // Both ways of writing a value are covered, and the last of repeated ports wins. The range ends
  // at 65535, so 65536 is refused rather than wrapped to 0. In the last row the empty text after
  // the equals sign is the value; the following 80 is not taken in its place.
  const Case cases[] = {
      {{}, 0},
      {{"--port", "0"}, 0},
      {{"--port", "8080"}, 8080},
      {{"--port=65535"}, 65535},
      {{"--port", "1", "--port", "2"}, 2},
      {{"--port"}, std::nullopt},
      {{"--port", ""}, std::nullopt},
      {{"--port", "65536"}, std::nullopt},
      {{"--port", "-1"}, std::nullopt},
      {{"--port", "+1"}, std::nullopt},
      {{"--port", "80x"}, std::nullopt},
      {{"--port", " 80"}, std::nullopt},
      {{"--port", "99999999999999999999"}, std::nullopt},
      {{"--prot", "80"}, std::nullopt},
      {{"8080"}, std::nullopt},
      {{"--port=", "80"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Options> options = ParseOptions(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    // An assertion rather than an expectation: it ends the test on a mismatch, so c.port holds a
    // value whenever options does.
    ASSERT_EQ(options.has_value(), c.port.has_value()) << shown;
    if (options) {
      EXPECT_EQ(options->port, *c.port) << shown;
    }
  }
}

// The bridge's capacity: both parts, each on its own, and what is out of range.
TEST(ParseOptions, ReadsTheBridgeCapacity) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    std::optional<size_t> workers;
    std::optional<size_t> waiting;
  };
  // Workers are accepted at 1 and 256 and refused at 0 and 257. Waiting may be 0, and 100001 is
  // too many. A valid row with an empty expectation means the option was not given, which stays
  // distinct from a given 0.
  const Case cases[] = {
      {{}, true, std::nullopt, std::nullopt},
      {{"--bridge-workers", "1", "--bridge-waiting", "0"}, true, 1, 0},
      {{"--bridge-waiting=3", "--port", "80"}, true, std::nullopt, 3},
      {{"--bridge-workers=256"}, true, 256, std::nullopt},
      {{"--bridge-workers", "0"}, false, std::nullopt, std::nullopt},
      {{"--bridge-workers", "257"}, false, std::nullopt, std::nullopt},
      {{"--bridge-waiting", "100001"}, false, std::nullopt, std::nullopt},
      {{"--bridge-waiting", "-1"}, false, std::nullopt, std::nullopt},
      {{"--bridge-waiting"}, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Options> options = ParseOptions(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    ASSERT_EQ(options.has_value(), c.valid) << shown;
    if (options) {
      EXPECT_EQ(options->bridgeWorkers, c.workers) << shown;
      EXPECT_EQ(options->bridgeWaiting, c.waiting) << shown;
    }
  }
}

// The day the objects take for today: a real day, written YYYY-MM-DD, or refused.
TEST(ParseOptions, ReadsTheDayTakenForToday) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    std::optional<base::Date> today;
  };
  // 2028 is a leap year and 2027 is not, so 29 February passes in one and fails in the other. A
  // month of one digit is refused even though the day itself exists.
  const Case cases[] = {
      {{}, true, std::nullopt},
      {{"--today", "2027-01-20"}, true, base::Date{2027, 1, 20}},
      {{"--today=2028-02-29", "--port", "80"}, true, base::Date{2028, 2, 29}},
      {{"--today", "2027-02-29"}, false, std::nullopt},
      {{"--today", "2027-13-01"}, false, std::nullopt},
      {{"--today", "1899-12-31"}, false, std::nullopt},
      {{"--today", "2027-1-20"}, false, std::nullopt},
      {{"--today", "20 January 2027"}, false, std::nullopt},
      {{"--today"}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Options> options = ParseOptions(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    ASSERT_EQ(options.has_value(), c.valid) << shown;
    if (options) {
      EXPECT_EQ(options->today, c.today) << shown;
    }
  }
}

}  // namespace
}  // namespace devhost
