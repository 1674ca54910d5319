/*
 * Runs tables of JSON texts through the bridge's decoder and compares the outcome with a written
 * expectation. Decoding has two stages here: ParseCallMessage reads the envelope with its id,
 * method and parameter list, and DecodeArguments then turns the parameters into typed values for
 * an operation's list of kinds. The first suite needs both stages and pins values and exact error
 * texts, while the second stops at the envelope. A last test covers the way back, from an outcome
 * to the JSON answer.
 */
#include "shell/bridge/call_decoder.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using shell::bridge::Argument;
using shell::bridge::Operation;
using shell::bridge::ParamKind;

constexpr ParamKind I = ParamKind::Int64;
constexpr ParamKind T = ParamKind::Text;
// U+FFFD, the Unicode replacement character, as its three UTF-8 bytes. The rows below expect it
// wherever the input holds a lone surrogate or a malformed byte.
const std::string kFffd = "\xef\xbf\xbd";

// Decoding depends on the kinds given here, and the count errors quote the operation's name, so
// the fixed name has to match the texts in the table.
Operation OperationTaking(std::vector<ParamKind> kinds) {
  return Operation{"fake.Service.Op", std::move(kinds), "", [](std::vector<Argument>&) {
                     return shell::bridge::Outcome{};
                   }};
}

// A row describes either a success or a failure. An empty `error` selects the comparison with
// `expected`, so a row meant to fail has to spell out its whole message.
struct DecodeCase {
  std::string name;
  std::string params;  // a JSON array
  std::vector<ParamKind> kinds;
  std::vector<Argument> expected;  // when error is empty
  std::string error;
};

// GoogleTest prints a parameter through this operator when a case fails. Without it the struct
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

class DecodeArgumentsTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeArgumentsTest, DecodesOrNamesTheFirstBadArgument) {
  const auto& c = GetParam();
  // `params` is pasted in unquoted and unescaped, so a row controls the exact spelling of its
  // numbers and escapes, down to "5.0" against "5".
  const std::string message = R"({"id":"1","method":"fake.Service.Op","params":)" + c.params + "}";
  std::string whyNot;
  const auto call = shell::bridge::ParseCallMessage(message, whyNot);
  // The envelope has to parse even in rows that expect an error: wrong kinds, ranges and counts
  // are refused by DecodeArguments. Stopping here also keeps `call` from being dereferenced when
  // it is empty.
  ASSERT_TRUE(call.has_value()) << whyNot;
  std::vector<Argument> args;
  const auto error = shell::bridge::DecodeArguments(OperationTaking(c.kinds), call->params, args);
  if (c.error.empty()) {
    ASSERT_FALSE(error.has_value()) << *error;
    EXPECT_EQ(args, c.expected);
  } else {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, c.error);
  }
}

// `index` counts from 1. `number` is the text as the message shows it, so the caller passes a long
// number already cut: 43 digits in, the first 40 and "..." out.
std::string NumberError(std::string_view number, int index) {
  return "cannot decode JSON number " + std::string(number) + " into int64 (argument " +
         std::to_string(index) + ")";
}

// An integer is judged by its spelling as well as its value: 5.0 and 1e3 are whole but refused.
// 9223372036854775807 fits and the next number up does not. The count is checked before any kind,
// and after that the first bad argument is the one reported. Malformed UTF-8 gives one U+FFFD per
// byte in these rows, so the two bytes of the cut sequence give two and the three of an encoded
// surrogate give three. "a\xff" and "b" are separate literals because b would otherwise be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeArgumentsTest,
    testing::Values(
        DecodeCase{"null gives zero values", "[null,null]", {I, T}, {int64_t{0}, std::string()}, ""},
        DecodeCase{"plain integers", "[31,-5,0,-0]", {I, I, I, I},
                   {int64_t{31}, int64_t{-5}, int64_t{0}, int64_t{0}}, ""},
        DecodeCase{"int64 limits", "[9223372036854775807,-9223372036854775808]", {I, I},
                   {INT64_MAX, INT64_MIN}, ""},
        DecodeCase{"above int64", "[9223372036854775808]", {I}, {}, NumberError("9223372036854775808", 1)},
        DecodeCase{"below int64", "[-9223372036854775809]", {I}, {}, NumberError("-9223372036854775809", 1)},
        DecodeCase{"fraction", "[5.5]", {I}, {}, NumberError("5.5", 1)},
        DecodeCase{"whole fraction", "[5.0]", {I}, {}, NumberError("5.0", 1)},
        DecodeCase{"exponent", "[1e3]", {I}, {}, NumberError("1e3", 1)},
        DecodeCase{"long number cut short", "[1234567890123456789012345678901234567890123]", {I}, {},
                   NumberError("1234567890123456789012345678901234567890...", 1)},
        DecodeCase{"digit string for int", "[\"5\"]", {I}, {}, "cannot decode JSON string into int64 (argument 1)"},
        DecodeCase{"empty string for int", "[\"\"]", {I}, {}, "cannot decode JSON string into int64 (argument 1)"},
        DecodeCase{"boolean for int", "[true]", {I}, {}, "cannot decode JSON boolean into int64 (argument 1)"},
        DecodeCase{"array for int", "[[1]]", {I}, {}, "cannot decode JSON array into int64 (argument 1)"},
        DecodeCase{"object for int", "[{}]", {I}, {}, "cannot decode JSON object into int64 (argument 1)"},
        DecodeCase{"number for text", "[5]", {T}, {}, "cannot decode JSON number 5 into string (argument 1)"},
        DecodeCase{"boolean for text", "[false]", {T}, {}, "cannot decode JSON boolean into string (argument 1)"},
        DecodeCase{"array for text", "[[]]", {T}, {}, "cannot decode JSON array into string (argument 1)"},
        DecodeCase{"object for text", "[{\"a\":1}]", {T}, {}, "cannot decode JSON object into string (argument 1)"},
        DecodeCase{"first failure wins", "[1,5.5,true]", {I, I, T}, {}, NumberError("5.5", 2)},
        DecodeCase{"escapes", R"(["a\"b\\c\/d\b\f\n\r\t"])", {T}, {std::string("a\"b\\c/d\b\f\n\r\t")}, ""},
        DecodeCase{"unicode escapes", R"(["\u00e9\u20ac\ud83d\ude00"])", {T},
                   {std::string("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")}, ""},
        DecodeCase{"lone high surrogate", R"(["\ud800"])", {T}, {kFffd}, ""},
        DecodeCase{"lone low surrogate", R"(["\udc00x"])", {T}, {kFffd + "x"}, ""},
        DecodeCase{"two high surrogates", R"(["\ud800\ud800"])", {T}, {kFffd + kFffd}, ""},
        DecodeCase{"high surrogate then letter", R"(["\ud83dA"])", {T}, {kFffd + "A"}, ""},
        DecodeCase{"high surrogate then escaped letter", R"(["\ud83d\u0041"])", {T}, {kFffd + "A"}, ""},
        DecodeCase{"escaped NUL", R"(["a\u0000b"])", {T}, {std::string("a\0b", 3)}, ""},
        DecodeCase{"raw UTF-8 kept", "[\"\xe2\x82\xac\"]", {T}, {std::string("\xe2\x82\xac")}, ""},
        DecodeCase{"invalid byte", "[\"a\xff" "b\"]", {T}, {"a" + kFffd + "b"}, ""},
        DecodeCase{"cut sequence", "[\"\xe2\x82\"]", {T}, {kFffd + kFffd}, ""},
        DecodeCase{"surrogate in UTF-8", "[\"\xed\xa0\x80\"]", {T}, {kFffd + kFffd + kFffd}, ""},
        DecodeCase{"overlong form", "[\"\xc0\xaf\"]", {T}, {kFffd + kFffd}, ""},
        DecodeCase{"too many", "[1]", {}, {}, "received 1 arguments to method 'fake.Service.Op', expected 0"},
        DecodeCase{"too few", "[1,\"a\"]", {I, T, T}, {},
                   "received 2 arguments to method 'fake.Service.Op', expected 3"},
        DecodeCase{"count before kinds", "[\"bad\"]", {I, I}, {},
                   "received 1 arguments to method 'fake.Service.Op', expected 2"}),
    [](const testing::TestParamInfo<DecodeCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a test name, so "int64 limits"
      // becomes "int64_limits". Names must still differ after this replacement. The cast matters
      // because std::isalnum is undefined for negative char values.
      std::string name;
      for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The last three fields are read only for rows with `isCall` set, which is why refused rows leave
// them at their defaults.
struct MessageCase {
  std::string message;
  bool isCall;
  std::string id = {};
  std::string method = {};
  size_t paramCount = 0;
};

class ParseCallMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(ParseCallMessageTest, ReadsOnlyWellFormedCalls) {
  const auto& c = GetParam();
  std::string whyNot;
  const auto call = shell::bridge::ParseCallMessage(c.message, whyNot);
  ASSERT_EQ(call.has_value(), c.isCall) << c.message;
  // A refusal has to come with a reason, and the return keeps the checks below from reading an
  // empty `call`.
  if (!c.isCall) {
    EXPECT_FALSE(whyNot.empty());
    return;
  }
  EXPECT_EQ(call->id, c.id);
  EXPECT_EQ(call->method, c.method);
  EXPECT_EQ(call->params.size(), c.paramCount);
}

// A repeated key takes its last value, so the row with two ids and two lists yields "2" and one
// parameter. Keys are compared after unescaping, and unknown keys are ignored. With the object and
// the parameter list, 62 inner brackets make 64 levels and pass, while 63 make 65 and fail. A
// million brackets would exhaust the stack of a reader that recursed without a limit.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCallMessageTest,
    testing::Values(
        MessageCase{R"({"id":"1","method":"a.B.c","params":[]})", true, "1", "a.B.c", 0},
        MessageCase{R"( { "params" : [1,[2]] , "method":"a.B.c", "id":"x-2", "extra":{} } )", true, "x-2", "a.B.c", 2},
        MessageCase{R"({"id":"1","id":"2","method":"m","params":[],"params":[null]})", true, "2", "m", 1},
        MessageCase{R"({"\u0069d":"\u00e9","method":"a.B.c","params":[]})", true, "\xc3\xa9", "a.B.c", 0},
        // The call itself and its list of parameters are two of the 64 levels outside JSON may have.
        MessageCase{"{\"id\":\"1\",\"method\":\"a.B.c\",\"params\":[" + std::string(62, '[') +
                        std::string(62, ']') + "]}",
                    true, "1", "a.B.c", 1},
        MessageCase{"{\"id\":\"1\",\"method\":\"a.B.c\",\"params\":[" + std::string(63, '[') +
                        std::string(63, ']') + "]}",
                    false},
        MessageCase{"{\"id\":\"1\",\"method\":\"a.B.c\",\"params\":[" + std::string(1'000'000, '[') +
                        std::string(1'000'000, ']') + "]}",
                    false},
        MessageCase{"", false}, MessageCase{"not json", false}, MessageCase{"{", false},
        MessageCase{"[1]", false}, MessageCase{"\"text\"", false}, MessageCase{"null", false},
        MessageCase{R"({"id":"1","method":"a.B.c","params":[]} trailing)", false},
        MessageCase{R"({"id":1,"method":"a.B.c","params":[]})", false},
        MessageCase{R"({"id":"1","params":[]})", false},
        MessageCase{R"({"id":"1","method":null,"params":[]})", false},
        MessageCase{R"({"id":"1","method":"a.B.c"})", false},
        MessageCase{R"({"id":"1","method":"a.B.c","params":{}})", false},
        MessageCase{R"({"id":"1","method":"a.B.c","params":null})", false},
        MessageCase{"{\"id\":\"1\",\"method\":\"a.B.c\",\"params\":[" + std::string(10000, '['), false}));

TEST(EncodeAnswer, WritesIdResultAndErrorAsJson) {
  EXPECT_EQ(shell::bridge::EncodeAnswer("7", {}), R"({"id":"7","result":null,"error":""})");
  EXPECT_EQ(shell::bridge::EncodeAnswer("a\"<b>", {"[1,2]", ""}),
            R"({"id":"a\"\u003cb\u003e","result":[1,2],"error":""})");
  EXPECT_EQ(shell::bridge::EncodeAnswer("1", {"null", "bad \xff\n"}),
            "{\"id\":\"1\",\"result\":null,\"error\":\"bad \xef\xbf\xbd\\n\"}");
}

}  // namespace
