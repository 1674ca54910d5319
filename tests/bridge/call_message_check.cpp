/*
 * Compares the bridge's reading of a message with that of nlohmann::json and returns the first
 * disagreement as text. The bridge reads first, and whatever it decodes must be valid UTF-8 even
 * where the reference has no opinion. The reference's verdict then decides how much can be
 * compared: nothing, only that no call was read, or everything. In the full comparison the
 * envelope comes first, and the arguments are then decoded under several signatures and matched
 * against values derived from the reference document.
 */
#include "tests/bridge/call_message_check.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "shell/bridge/call_decoder.hpp"

namespace bridge_test {
namespace {

using nlohmann::json;
using shell::bridge::Argument;
using shell::bridge::ParamKind;

// Only Parsed lets the caller compare against the document. OutOfReach means the reference gives
// no verdict, so neither reading counts as wrong.
enum class Reference { Parsed, Refused, OutOfReach };

// The reference reading, or why there is none. Its refusals of invalid UTF-8 and of escaped
// lone surrogates (which the bridge repairs) and of numbers past double range (which the
// bridge reads as text) are out of its reach. A message nested deeper than the limit of
// outside JSON is no call.
Reference ReadReference(std::string_view message, json& document) {
  if (message.starts_with("\xef\xbb\xbf")) return Reference::OutOfReach;  // it skips a BOM
  // json::out_of_range derives from json::exception, so its handler has to stand first or such
  // numbers would count as refused.
  try {
    size_t depth = 0;
    document = json::parse(message.begin(), message.end(), [&](int at, json::parse_event_t event, json&) {
      if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) {
        // The callback reports the outermost container at depth 0, so one is added to count
        // levels: {"params":[]} reports 0 and 1, which makes 2.
        depth = std::max(depth, static_cast<size_t>(at) + 1);
      }
      return true;
    });
    if (depth > base::json::kMaxDepth) return Reference::Refused;
    return Reference::Parsed;
  } catch (const json::out_of_range&) {
    return Reference::OutOfReach;
  } catch (const json::exception&) {
    return Reference::Refused;
  }
}

bool MayBeRepaired(std::string_view message) {
  for (const char c : message) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return message.find("\\u") != std::string_view::npos;
}

// The order of the tests matters: operator[] on a const json needs an object that has the key, so
// is_object and contains must come before each lookup.
bool IsCall(const json& document) {
  return document.is_object() && document.contains("id") && document["id"].is_string() &&
         document.contains("method") && document["method"].is_string() && document.contains("params") &&
         document["params"].is_array();
}

// What the bridge must make of `value` for a parameter of `kind`; nullopt for an error.
std::optional<Argument> Expected(const json& value, ParamKind kind) {
  if (value.is_null()) return kind == ParamKind::Int64 ? Argument(int64_t{0}) : Argument(std::string());
  if (kind == ParamKind::Text) {
    if (!value.is_string()) return std::nullopt;
    return Argument(value.get<std::string>());
  }
  // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
  // too, so this line takes the negative ones. 31 goes to the next test, where 9223372036854775808
  // fails the limit. 5.0 is stored as floating point and matches neither.
  if (value.is_number_integer() && !value.is_number_unsigned()) return Argument(value.get<int64_t>());
  if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t{std::numeric_limits<int64_t>::max()}) {
    return Argument(static_cast<int64_t>(value.get<uint64_t>()));
  }
  return std::nullopt;
}

// Three signatures fit `count`, and the last has one parameter too many to provoke the count
// error. For a count of 3 the mixed one is Int64, Text, Int64.
std::vector<std::vector<ParamKind>> SignaturesFor(size_t count) {
  std::vector<ParamKind> ints(count, ParamKind::Int64), texts(count, ParamKind::Text), mixed;
  for (size_t i = 0; i < count; ++i) mixed.push_back(i % 2 ? ParamKind::Text : ParamKind::Int64);
  std::vector<ParamKind> oneMore = mixed;
  oneMore.push_back(ParamKind::Text);
  return {ints, texts, mixed, oneMore};
}

std::string CheckArguments(const shell::bridge::CallMessage& call, const json& params) {
  for (const auto& kinds : SignaturesFor(params.size())) {
    const shell::bridge::Operation operation{"fake.Check.Op", kinds, "", nullptr};
    std::vector<Argument> args;
    const auto error = shell::bridge::DecodeArguments(operation, call.params, args);
    if (kinds.size() != params.size()) {
      if (!error || !error->starts_with("received ")) return "a wrong count was not refused";
      continue;
    }
    std::vector<Argument> expected;
    // Stopping at the first value that does not fit leaves `expected` holding just the arguments
    // before it, so its size tells both whether decoding should succeed and where it should fail.
    for (size_t i = 0; i < kinds.size(); ++i) {
      auto argument = Expected(params[i], kinds[i]);
      if (!argument) break;
      expected.push_back(std::move(*argument));
    }
    const bool shouldDecode = expected.size() == kinds.size();
    if (shouldDecode != !error.has_value()) return "decoded where it should fail, or the reverse";
    if (shouldDecode && args != expected) return "an argument was decoded wrongly";
    // For [1,5.5] read as two integers, `expected` holds one value, so the error has to say
    // "(argument 2)".
    if (!shouldDecode && error->find("(argument " + std::to_string(expected.size() + 1) + ")") == std::string::npos) {
      return "the error names the wrong argument: " + *error;
    }
  }
  return "";
}

// dump() in its default strict mode throws on a string that is not valid UTF-8, which makes it the
// validator here.
bool IsValidUtf8(const std::string& text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// Whatever the input, decoded texts are valid UTF-8.
std::string CheckTexts(const shell::bridge::CallMessage& call) {
  if (!IsValidUtf8(call.id) || !IsValidUtf8(call.method)) return "a decoded name is not UTF-8";
  const shell::bridge::Operation texts{"fake.Check.Op", std::vector(call.params.size(), ParamKind::Text), "", nullptr};
  std::vector<Argument> args;
  // A parameter that is neither a string nor null makes decoding as text fail, and then there are
  // no texts to check.
  if (shell::bridge::DecodeArguments(texts, call.params, args)) return "";
  for (const auto& argument : args) {
    if (!IsValidUtf8(std::get<std::string>(argument))) return "a decoded argument is not UTF-8";
  }
  return "";
}

}  // namespace

std::string CheckCallMessage(std::string_view message) {
  std::string whyNot;
  const auto call = shell::bridge::ParseCallMessage(message, whyNot);
  if (call) {
    // This runs before the reference is consulted because it must hold for inputs the reference
    // cannot judge as well.
    if (auto problem = CheckTexts(*call); !problem.empty()) return problem;
  }
  json document;
  switch (ReadReference(message, document)) {
    case Reference::OutOfReach: return "";
    case Reference::Refused:
      return call && !MayBeRepaired(message) ? "read a call from text that is not JSON" : "";
    case Reference::Parsed: break;
  }
  // Once the two agree, an empty `call` means that both refused, and nothing is left to compare.
  if (IsCall(document) != call.has_value()) return "the readers disagree on whether this is a call";
  if (!call) return "";
  if (call->id != document["id"].get<std::string>()) return "the id differs";
  if (call->method != document["method"].get<std::string>()) return "the method differs";
  if (call->params.size() != document["params"].size()) return "the argument count differs";
  return CheckArguments(*call, document["params"]);
}

}  // namespace bridge_test
