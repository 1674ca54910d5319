/*
 * Checks and, where needed, repairs a JSON text, then parses it with a callback that hands the
 * elements of chosen top-level lists to the caller one at a time instead of building them into the
 * tree.
 */
#include "backend/backup/export_stream.hpp"

#include <algorithm>

namespace backup {

using nlohmann::ordered_json;

ordered_json ReadDocumentByRows(std::string_view text, size_t maxBytes, const std::vector<std::string>& lists,
                                const RowReader& row, base::json::Fault& fault, size_t& stoppedAt) {
  std::string repaired;
  fault = base::json::CheckDocument(text, maxBytes, repaired, &stoppedAt);
  if (fault != base::json::Fault::None) return ordered_json(ordered_json::value_t::discarded);
  // The top-level object is at depth 0, its keys and values at 1, a list's elements at 2.
  std::string key;
  bool inList = false;
  size_t index = 0;
  const auto callback = [&](int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
    using Event = ordered_json::parse_event_t;
    if (depth == 1) {
      if (event == Event::key) {
        // An array's start event carries no key, so the last key read at this depth is remembered
        // for it.
        key = parsed.get<std::string>();
      } else if (event == Event::array_start) {
        inList = std::find(lists.begin(), lists.end(), key) != lists.end();
        index = 0;
      } else if (event == Event::array_end) {
        inList = false;
      }
      return true;
    }
    const bool elementEnds = event == Event::object_end || event == Event::array_end || event == Event::value;
    // Start events pass through: an element is complete only at its end or value event.
    if (depth != 2 || !inList || !elementEnds) return true;
    row(key, index++, parsed);
    return false;  // dropped: the list stays empty
  };
  // An empty `repaired` means the text is parsed as given; false turns parse errors into a
  // discarded value, not an exception.
  ordered_json document = ordered_json::parse(repaired.empty() ? text : std::string_view(repaired), callback, false);
  if (document.is_discarded()) fault = base::json::Fault::NotJson;
  return document;
}

}  // namespace backup
