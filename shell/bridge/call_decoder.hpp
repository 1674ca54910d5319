#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/binding_table.hpp"
#include "base/json_reader.hpp"

// The bridge's wire format, apart from the threads: reading a call message, decoding its
// arguments for an operation, writing an answer.
namespace shell::bridge {

namespace json = base::json;

// A call as it arrived. `params` points into the message text, which must outlive it.
struct CallMessage {
  std::string id;
  std::string method;
  std::vector<json::Span> params;
};

// {"id":"<text>","method":"<text>","params":[...]}, other keys ignored, a repeated key's last
// value counts. nullopt, with the reason in `whyNot`, for anything else.
std::optional<CallMessage> ParseCallMessage(std::string_view message, std::string& whyNot);

// Checks the count and decodes each argument into its parameter's kind, stopping at the
// first that fails. The error text (to follow "error parsing arguments: ") or nullopt.
std::optional<std::string> DecodeArguments(const Operation& operation,
                                           const std::vector<json::Span>& params,
                                           std::vector<Argument>& args);

// {"id":...,"result":...,"error":...}; `outcome.resultJson` is inserted as it stands.
std::string EncodeAnswer(std::string_view id, const Outcome& outcome);

// The answer error of a call whose arguments failed to decode.
inline constexpr std::string_view kArgumentErrorPrefix = "error parsing arguments: ";

}  // namespace shell::bridge
