#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_reader.hpp"

// A tree of JSON from outside, built only once base::json has passed its text: at most the
// size given and kMaxDepth levels (so that copying, comparing or dumping the tree never
// recurses deeply), its strings valid UTF-8. Those who include this link nlohmann_json.
namespace base::json {

// The tree of `text` (Json is nlohmann::json or nlohmann::ordered_json), or a discarded value
// with `fault` set (and `stoppedAt` as CheckDocument gives it). A number past the range of a
// double (1e999) reads as Fault::NotJson.
template <class Json>
Json ReadTree(std::string_view text, size_t maxBytes, Fault& fault, size_t* stoppedAt = nullptr) {
  std::string repaired;
  fault = CheckDocument(text, maxBytes, repaired, stoppedAt);
  if (fault != Fault::None) return Json(Json::value_t::discarded);
  Json tree = Json::parse(repaired.empty() ? text : std::string_view(repaired), nullptr, false);
  if (tree.is_discarded()) fault = Fault::NotJson;
  return tree;
}

template <class Json>
Json ReadTree(std::string_view text, size_t maxBytes) {
  Fault fault = Fault::None;
  return ReadTree<Json>(text, maxBytes, fault);
}

// A whole number in 1..2^63-1, as ids are; nothing for anything else (0, negative, 2^63 and
// above, a fraction, not a number).
template <class Json>
std::optional<int64_t> IdOf(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto id = value.template get<uint64_t>();
    if (id == 0 || id > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(id);
  }
  if (value.is_number_integer() && value.template get<int64_t>() > 0) return value.template get<int64_t>();
  return std::nullopt;
}

// The text of a tree, with bytes that are not valid UTF-8 written as U+FFFD.
template <class Json>
std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace base::json
