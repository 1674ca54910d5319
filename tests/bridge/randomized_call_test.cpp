// Bad input for the call decoder, in bounded amounts: generated and mutated messages, and the
// extremes (deep nesting, huge numbers and strings, invalid UTF-8), each checked against an
// independent JSON reader by the same check the fuzz target runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/bridge/call_message_check.hpp"

namespace {

using bridge_test::CheckCallMessage;

// Draws every choice from one engine, so the same seed gives the same run of messages with a given
// standard library, and a failing round can be repeated.
class MessageGenerator {
 public:
  explicit MessageGenerator(uint32_t seed) : random_(seed) {}

  std::string Message() {
    std::string message = Shaped();
    // About one message in three is damaged after it is built. The others keep the form Shaped
    // gave them, which may already be broken JSON.
    if (Chance(3)) Mutate(message);
    return message;
  }

 private:
  // True about once in oneIn draws. oneIn is a divisor, so it must not be zero.
  bool Chance(uint32_t oneIn) { return random_() % oneIn == 0; }
  // The list must not be empty, because its size is the divisor. The result refers into the list,
  // so a caller that passes a braced temporary has to copy or use the result within the same
  // statement.
  template <typename T>
  const T& Pick(const std::vector<T>& from) { return from[random_() % from.size()]; }

  std::string Shaped() {
    // The id is normally a string, but one time in eight it is an arbitrary value, so wrongly
    // typed members turn up inside otherwise well-formed calls. The params and the method are
    // varied in the same way.
    std::string id = Chance(8) ? Value(1) : String();
    std::string params = Chance(8) ? Value(2) : Array(2);
    std::vector<std::string> members = {"\"id\":" + id, "\"method\":" + (Chance(8) ? Value(1) : String()),
                                        "\"params\":" + params};
    // Adds a member with a random name. The shuffle below may place it before, between or after
    // the expected ones.
    if (Chance(4)) members.push_back(String() + ":" + Value(2));
    // Runs after the extra member is added, so the one dropped may be that one or any of the three
    // expected ones.
    if (Chance(6)) members.erase(members.begin() + static_cast<long>(random_() % members.size()));
    std::shuffle(members.begin(), members.end(), random_);
    std::string message = Pick<std::string>({"{", " {", "{\n"});
    for (size_t i = 0; i < members.size(); ++i) message += (i ? "," : "") + members[i];
    // Three endings close the object, two of them with blanks after it. The other two leave text
    // after the end or leave the object open.
    return message + Pick<std::string>({"}", "} ", "}\t", "}x", ""});
  }

  std::string Value(int depth) {
    // At depth 0 the draw stops at 4, which leaves out arrays and objects and so ends the
    // recursion. Array(2) calls Value(2), which may call Array(1), then Value(1), Array(0) and at
    // last Value(0), a scalar.
    switch (random_() % (depth > 0 ? 7 : 5)) {
      case 0: return "null";
      case 1: return Chance(2) ? "true" : "false";
      case 2: return Number();
      case 3: case 4: return String();
      case 5: return Array(depth - 1);
      default: return "{" + String() + ":" + Value(depth - 1) + "}";
    }
  }

  std::string Array(int depth) {
    std::string array = "[";
    const int count = static_cast<int>(random_() % 5);
    for (int i = 0; i < count; ++i) array += (i ? "," : "") + Value(depth);
    return array + "]";
  }

  std::string Number() {
    // Mixes the limits of int64_t and their neighbours, numbers too large for a double, and
    // spellings JSON forbids, such as leading zeros, a bare minus or hexadecimal.
    static const std::vector<std::string> tricky = {
        "0", "-0", "7", "-7", "31", "5.5", "5.0", "1e3", "1E+2", "-1e-2", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "18446744073709551616",
        "1e999", "-1e999", "00", "01", "-", "1.", ".5", "+1", "0x1f", "NaN", "Infinity"};
    if (Chance(2)) return Pick(tricky);
    std::string digits = Chance(3) ? "-" : "";
    // One to 25 digits, so the number may start with zeros or go well past the 19 digits of the
    // largest int64_t.
    const int count = 1 + static_cast<int>(random_() % 25);
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random_() % 10);
    return digits;
  }

  std::string String() {
    static const std::vector<std::string> pieces = {
        "a", "\\\"", "\\\\", "\\/", "\\n", "\\u00e9", "\\ud83d\\ude00", "\\ud800", "\\udc00", "\\ud800\\u0041",
        "\xc3\xa9", "\xf0\x9f\x98\x80", "\xff", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82", "\x80", "\\x", "\\u12",
        "\t", std::string(1, '\0'), "<script>", "\xe2\x80\xa8", "."};
    std::string text = "\"";
    const int count = static_cast<int>(random_() % 6);
    for (int i = 0; i < count; ++i) text += Pick(pieces);
    return text + "\"";
  }

  void Mutate(std::string& message) {
    const int edits = 1 + static_cast<int>(random_() % 3);
    // The empty check has to come before the modulo below. An erase or a cut at position 0 can use
    // up the message before all edits are done.
    for (int i = 0; i < edits && !message.empty(); ++i) {
      const size_t at = random_() % message.size();
      switch (random_() % 4) {
        case 0: message[at] = static_cast<char>(random_()); break;
        case 1: message.erase(at, 1 + random_() % 3); break;
        case 2: message.insert(at, 1, Pick<char>({'[', ']', '{', '}', ',', ':', '"', '\\', '\xff'})); break;
        default: message.resize(at); break;
      }
    }
  }

  std::mt19937 random_;
};

TEST(RandomizedCallMessages, GeneratedAndMutatedMessagesDecodeAsJsonSays) {
  MessageGenerator generator(0x7a110);
  for (int round = 0; round < 30000; ++round) {
    const std::string message = generator.Message();
    const std::string problem = CheckCallMessage(message);
    // The check returns an empty string when it finds nothing wrong. The assertion ends the run at
    // the first bad message and prints it with unprintable bytes escaped.
    ASSERT_EQ(problem, "") << "message: " << testing::PrintToString(message);
  }
}

TEST(RandomizedCallMessages, ExtremesAreHandled) {
  // Stops right after the params key, so each extreme that uses it supplies the value and the
  // closing brace.
  const std::string call = R"({"id":"1","method":"a.B.c","params":)";
  const std::vector<std::string> extremes = {
      call + "[" + std::string(10000, '[') + std::string(10000, ']') + "]}",
      call + "[" + std::string(10000, '[') + "]}",
      call + std::string(10000, '{') + "}",
      call + "[" + std::string(20000, '{') + "\"k\":1" + std::string(20000, '}') + "]}",
      call + "[\"" + std::string(10 * 1024 * 1024, 'x') + "\",1]}",
      call + "[" + std::string(10 * 1024 * 1024, '9') + "]}",
      call + "[\"" + std::string(1024 * 1024, '\xff') + "\"]}",
      call + "[\"" + [] {
        std::string escapes;
        for (int i = 0; i < 100000; ++i) escapes += "\\ud800";
        return escapes;
      }() + "\"]}",
      std::string(10 * 1024 * 1024, '['),
      std::string(1024 * 1024, '\0'),
  };
  for (const auto& message : extremes) {
    // Shows only the first 80 bytes, since some of these messages exceed 10 MiB.
    EXPECT_EQ(CheckCallMessage(message), "") << message.substr(0, 80);
  }
}

}  // namespace
