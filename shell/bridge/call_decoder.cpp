/*
 * Reads call messages into typed arguments and writes the answers. Reading takes two steps because
 * the parameter kinds are known only once the method has been looked up: ParseCallMessage checks
 * the outer shape and leaves the parameters as spans, then DecodeArguments converts them for the
 * operation found. Failures come back as text for the caller to log or send.
 */
#include "shell/bridge/call_decoder.hpp"

#include "base/json_string.hpp"

namespace shell::bridge {
namespace {

// Long number texts are cut short in error texts.
constexpr size_t kNumberTextShown = 40;

std::string_view TypeName(ParamKind kind) { return kind == ParamKind::Int64 ? "int64" : "string"; }

// Shows a number's text because a number can be refused even where one is expected. Arguments are
// counted from 1, so index 0 reads "(argument 1)". A text of 40 characters is shown whole, one of
// 41 is cut and gets "...".
std::string DecodeError(const json::Span& value, ParamKind kind, size_t index) {
  std::string found(json::KindName(value.kind));
  if (value.kind == json::Kind::Number) {
    found += ' ';
    found += value.text.substr(0, kNumberTextShown);
    if (value.text.size() > kNumberTextShown) found += "...";
  }
  return "cannot decode JSON " + found + " into " + std::string(TypeName(kind)) +
         " (argument " + std::to_string(index + 1) + ")";
}

// Null is accepted for both kinds, as 0 or as empty text. Nothing else is converted: the string
// "5" is refused for an Int64 parameter, and the number 5 for a Text one.
std::optional<Argument> DecodeArgument(const json::Span& value, ParamKind kind) {
  if (value.kind == json::Kind::Null) {
    return kind == ParamKind::Int64 ? Argument(int64_t{0}) : Argument(std::string());
  }
  if (kind == ParamKind::Text) {
    if (value.kind != json::Kind::String) return std::nullopt;
    return Argument(json::DecodeString(value));
  }
  if (value.kind != json::Kind::Number) return std::nullopt;
  const auto number = json::PlainInt64(value);
  if (!number) return std::nullopt;
  return Argument(*number);
}

}  // namespace

std::optional<CallMessage> ParseCallMessage(std::string_view message, std::string& whyNot) {
  const auto document = json::ScanDocument(message);
  if (!document || document->kind != json::Kind::Object) {
    whyNot = "not a JSON object";
    return std::nullopt;
  }
  std::optional<json::Span> id, method, params;
  // Unknown keys are ignored, and if a key is yielded twice the later value wins. A missing key
  // stays empty and fails the same check as a value of the wrong kind.
  for (const auto& [key, value] : json::ObjectMembers(*document)) {
    if (key == "id") id = value;
    else if (key == "method") method = value;
    else if (key == "params") params = value;
  }
  if (!id || id->kind != json::Kind::String || !method || method->kind != json::Kind::String) {
    whyNot = "\"id\" and \"method\" must be strings";
    return std::nullopt;
  }
  if (!params || params->kind != json::Kind::Array) {
    whyNot = "\"params\" must be an array";
    return std::nullopt;
  }
  return CallMessage{json::DecodeString(*id), json::DecodeString(*method), json::ArrayElements(*params)};
}

// Returns the error text, so an empty optional means success. After a failure `args` may hold the
// arguments decoded before the bad one and must not be used.
std::optional<std::string> DecodeArguments(const Operation& operation,
                                           const std::vector<json::Span>& params,
                                           std::vector<Argument>& args) {
  // Checked before the loop, which uses one index for both lists.
  if (params.size() != operation.params.size()) {
    return "received " + std::to_string(params.size()) + " arguments to method '" +
           operation.fullName + "', expected " + std::to_string(operation.params.size());
  }
  args.clear();
  args.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    auto argument = DecodeArgument(params[i], operation.params[i]);
    if (!argument) return DecodeError(params[i], operation.params[i], i);
    args.push_back(std::move(*argument));
  }
  return std::nullopt;
}

std::string EncodeAnswer(std::string_view id, const Outcome& outcome) {
  std::string answer;
  // The fixed text takes 26 characters and the quotes around id and error 4 more, so 32 covers
  // them. Escaping may need more, and the string then grows.
  answer.reserve(outcome.resultJson.size() + outcome.error.size() + id.size() + 32);
  answer += "{\"id\":";
  base::AppendJsonString(answer, id);
  answer += ",\"result\":";
  // Inserted as it is, so it must already be valid JSON; the id and the error are escaped here.
  answer += outcome.resultJson;
  answer += ",\"error\":";
  base::AppendJsonString(answer, outcome.error);
  answer += '}';
  return answer;
}

}  // namespace shell::bridge
