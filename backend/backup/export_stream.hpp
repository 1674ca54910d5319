#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.hpp"

namespace backup {

// One element of a top-level list of a document: the list's key, the element's place in it
// (from 0) and the element.
using RowReader = std::function<void(const std::string& list, size_t index, const nlohmann::ordered_json& row)>;

// Reads a document from outside (base::json's limits, `maxBytes` at most) as a stream: each
// element of the top-level lists named in `lists` goes to `row` as soon as it is read and is
// then dropped, so that the tree never holds more than one of them; the document is given
// with those lists left empty. On a fault, a discarded value with `fault` (and `stoppedAt`, as
// base::json::CheckDocument gives it) set.
nlohmann::ordered_json ReadDocumentByRows(std::string_view text, size_t maxBytes, const std::vector<std::string>& lists,
                                          const RowReader& row, base::json::Fault& fault, size_t& stoppedAt);

}  // namespace backup
