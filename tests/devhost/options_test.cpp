#include "devhost/options.hpp"

#include <gtest/gtest.h>

namespace devhost {
namespace {

TEST(ParseOptions, ReadsThePort) {
  struct Case {
    std::vector<std::string> args;
    std::optional<uint16_t> port;
  };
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
    ASSERT_EQ(options.has_value(), c.port.has_value()) << shown;
    if (options) {
      EXPECT_EQ(options->port, *c.port) << shown;
    }
  }
}

}  // namespace
}  // namespace devhost
