/*
 * Checks how a server on the loopback address decides which pages may talk to it. The first tests
 * cover the form of a run token, the comparison of secrets and the lookup of a query value; the
 * rest build an AccessPolicy from a port and a fixed token and ask for its decisions. Each of
 * those builds its own policy, so the tests can run in any order.
 */
#include "devhost/access.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace devhost {
namespace {

// 64 hex digits of four bits each make 256 bits. Two tokens are drawn because a constant one would
// pass the checks of form.
TEST(RunToken, IsSixtyFourHexDigitsAndNewEachTime) {
  std::string first = NewRunToken();
  std::string second = NewRunToken();
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_NE(first, second);
}

// The unequal pairs differ in the first character, in the last, or in length either way, so a
// comparison that stops at the shorter text fails here.
TEST(SameSecret, MatchesOnlyIdenticalTexts) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {Case{"abc", "abc", true}, Case{"", "", true}, Case{"abc", "abd", false},
                        Case{"abc", "ab", false}, Case{"ab", "abc", false}, Case{"", "a", false},
                        Case{"xbc", "abc", false}}) {
    EXPECT_EQ(SameSecret(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

// A key counts only as the whole name before the first equals sign of its part, so a=token=abc has
// the key a. The first of two equal keys wins. An empty value is still a value, while a key
// without an equals sign gives none.
TEST(QueryValue, FindsTheValueOfTheExactKey) {
  struct Case {
    const char* query;
    std::optional<std::string> value;
  };
  for (const Case& c :
       {Case{"token=abc", "abc"}, Case{"a=1&token=abc&b=2", "abc"}, Case{"a=1&token=abc", "abc"},
        Case{"token=first&token=second", "first"}, Case{"token=", ""},
        Case{"xtoken=abc", std::nullopt}, Case{"tokenx=abc", std::nullopt},
        Case{"token", std::nullopt}, Case{"", std::nullopt}, Case{"&&", std::nullopt},
        Case{"a=token=abc", std::nullopt}}) {
    std::optional<std::string_view> found = QueryValue(c.query, "token");
    ASSERT_EQ(found.has_value(), c.value.has_value()) << c.query;
    // The assertion above has ended the test if only one side holds a value, so c.value can be
    // read here.
    if (found) {
      EXPECT_EQ(*found, *c.value) << c.query;
    }
  }
}

constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(AccessPolicy, NamesItsOwnOrigin) {
  AccessPolicy policy(41234, kToken);
  EXPECT_EQ(policy.Origin(), "http://127.0.0.1:41234");
  EXPECT_EQ(policy.Token(), kToken);
}

TEST(AccessPolicy, BridgeNeedsTheOwnOriginAndTheRunToken) {
  AccessPolicy policy(41234, kToken);
  // This is 6 + 64 = 70 characters. Rows below drop the last digit, append one, or swap the final
  // f for e, which keeps the length and changes only the content.
  const std::string good = std::string("token=") + kToken;
  struct Case {
    std::optional<std::string> origin;
    std::string query;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:41234", good, true},
      {"http://127.0.0.1:41234", "v=2&" + good, true},
      {std::nullopt, good, false},              // no browser page sent it
      {"null", good, false},                    // a sandboxed or file page
      {"http://127.0.0.1:41235", good, false},  // another local server's page
      {"http://localhost:41234", good, false},  // another name, another origin
      {"https://127.0.0.1:41234", good, false},
      {"http://127.0.0.1:41234/", good, false},
      {"http://evil.example", good, false},
      {"http://127.0.0.1:41234", "", false},
      {"http://127.0.0.1:41234", "token=", false},
      {"http://127.0.0.1:41234", good.substr(0, good.size() - 1), false},
      {"http://127.0.0.1:41234", good + "0", false},
      {"http://127.0.0.1:41234", "Token=" + std::string(kToken), false},
      {"http://127.0.0.1:41234", good.substr(0, good.size() - 1) + "e", false},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> origin;
    // The view points into the string held by the row, which lives until the test ends. Without an
    // origin it stays empty, which stands for an absent header.
    if (c.origin) origin = *c.origin;
    EXPECT_EQ(policy.AllowsBridge(origin, c.query), c.allowed)
        << c.origin.value_or("(none)") << " " << c.query;
  }
}

// The host must equal address and port exactly. The fetch site may be absent, same-origin or none,
// but a right fetch site does not make up for a wrong host.
TEST(AccessPolicy, TokenScriptGoesOnlyToTheOwnSite) {
  AccessPolicy policy(41234, kToken);
  struct Case {
    std::optional<std::string> host;
    std::optional<std::string> fetchSite;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1:41234", "same-origin", true},
      {"127.0.0.1:41234", std::nullopt, true},
      {"127.0.0.1:41234", "none", true},
      {"127.0.0.1:41234", "cross-site", false},
      {"127.0.0.1:41234", "same-site", false},  // another port of the loopback address
      {"localhost:41234", "same-origin", false},
      {"evil.example:41234", "same-origin", false},  // a name pointed at the loopback
      {"127.0.0.1:41235", "same-origin", false},
      {"127.0.0.1", "same-origin", false},
      {std::nullopt, "same-origin", false},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> host, site;
    if (c.host) host = *c.host;
    if (c.fetchSite) site = *c.fetchSite;
    EXPECT_EQ(policy.MayReceiveToken(host, site), c.allowed)
        << c.host.value_or("(none)") << " " << c.fetchSite.value_or("(none)");
  }
}

}  // namespace
}  // namespace devhost
