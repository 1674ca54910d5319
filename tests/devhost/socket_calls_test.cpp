/*
 * Feeds framed call messages to SplicedCallMessage, which takes an argument sent as raw bytes and
 * puts it back into the surrounding JSON as a quoted string. Good frames go on through the
 * bridge's own parser, so the test checks what a call finally receives and not just the spliced
 * text. Bad frames must give no message and a reason.
 */
#include "devhost/socket_calls.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json_reader.hpp"
#include "shell/bridge/call_decoder.hpp"

namespace devhost {
namespace {

// Writes both lengths in bytes and leaves the suffix unmeasured, as it is whatever remains. The
// parts "[{", "abc" and "}]" become R2:3:[{abc}].
std::string Frame(std::string_view prefix, std::string_view argument, std::string_view suffix) {
  return "R" + std::to_string(prefix.size()) + ":" + std::to_string(argument.size()) + ":" +
         std::string(prefix) + std::string(argument) + std::string(suffix);
}

// The spliced message is a call the bridge reads, with the argument back in its place.
TEST(SplicedCallMessage, PutsTheArgumentBackAsAJsonStringInItsPlace) {
  struct Case {
    const char* prefix;
    std::string argument;
    const char* suffix;
    size_t place;
    std::string arrives;
  };
  // Mixes characters that JSON must escape with control characters, markup, U+2028 and UTF-8
  // sequences of two and four bytes.
  const std::string awkward = "\"\\/\b\f\n\r\t\x01\x1f<>&\xe2\x80\xa8 \xc3\xa9 \xf0\x9f\x98\x80";
  for (const Case& c : {
           Case{R"({"id":"1","method":"a.B.C","params":[)", "notes", "]}", 0, "notes"},
           Case{R"({"id":"2","method":"a.B.C","params":[)", awkward, "]}", 0, awkward},
           Case{R"({"id":"3","method":"a.B.C","params":[)", "", "]}", 0, ""},
           Case{R"({"id":"4","method":"a.B.C","params":[null,)", "x", R"(,{"k":[1]}]})", 1, "x"},
           Case{R"({"id":"5","method":"a.B.C","params":["a",)", "b", "]}", 1, "b"},
           // Bytes that are not UTF-8 arrive as U+FFFD, as the page's conversion makes them.
           Case{R"({"id":"6","method":"a.B.C","params":[)", "a\xff\xc3", "]}", 0,
                "a\xef\xbf\xbd\xef\xbf\xbd"},
       }) {
    std::string whyNot;
    const auto message = SplicedCallMessage(Frame(c.prefix, c.argument, c.suffix), whyNot);
    ASSERT_TRUE(message) << c.prefix << ": " << whyNot;
    const auto call = shell::bridge::ParseCallMessage(*message, whyNot);
    ASSERT_TRUE(call) << *message << ": " << whyNot;
    // Checked before the index is used, since a lost parameter would otherwise be read past the
    // end.
    ASSERT_GT(call->params.size(), c.place) << *message;
    ASSERT_EQ(call->params[c.place].kind, base::json::Kind::String) << *message;
    EXPECT_EQ(base::json::DecodeString(call->params[c.place]), c.arrives) << *message;
    EXPECT_EQ(call->method, "a.B.C");
  }
}

TEST(SplicedCallMessage, RefusesFramesWhoseHeaderDoesNotFitThem) {
  // Covers missing or malformed numbers, signs, spaces and lengths beyond the frame: R2:3:abcd
  // claims five bytes and has four. With a 64-bit size_t, 18446744073709551615 + 1 wraps to 0, so
  // a check of the sum alone would let that header through.
  for (const std::string& frame : {
           std::string(""), std::string("{\"id\":\"1\"}"), std::string("R"), std::string("R12"),
           std::string("R:0:"), std::string("R0::"), std::string("R-1:0:"), std::string("R1:x:ab"),
           std::string("R+1:0:ab"), std::string("R 1:0:ab"), std::string("R3:3:ab"),
           std::string("R2:3:abcd"),
           std::string("R18446744073709551615:1:ab"),
           std::string("R99999999999999999999999:0:"),
           std::string("R1:18446744073709551615:ab"),
       }) {
    std::string whyNot;
    EXPECT_FALSE(SplicedCallMessage(frame, whyNot)) << frame;
    EXPECT_FALSE(whyNot.empty()) << frame;
  }
}

// The result is not valid JSON, which shows that splicing goes by the lengths alone and leaves
// parsing to the reader of the message.
TEST(SplicedCallMessage, TakesTheExactLengthsAndLeavesTheRestAsSuffix) {
  std::string whyNot;
  const auto message = SplicedCallMessage("R2:3:[{abc}]", whyNot);
  ASSERT_TRUE(message) << whyNot;
  EXPECT_EQ(*message, "[{\"abc\"}]");
}

}  // namespace
}  // namespace devhost
