/*
 * Holds the JSON reader to its promises for one text, once for each kind of tree. The text is read
 * into a tree and also scanned, and the two verdicts have to agree. An accepted tree is then
 * walked and has to survive being dumped and parsed again. The first broken promise comes back as
 * a sentence.
 */
#include "tests/base/json_input_check.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "base/json_reader.hpp"
#include "base/json_tree.hpp"
#include "base/utf8.hpp"

namespace base_test {
namespace {

bool ValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = base::Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Walks the tree without recursion: its depth and whether every key and string is valid UTF-8.
template <class Json>
std::string TreeProblem(const Json& tree) {
  // The root counts as level 1, and an explicit list stands in for the call stack.
  std::vector<std::pair<const Json*, size_t>> open = {{&tree, 1}};
  while (!open.empty()) {
    const auto [value, depth] = open.back();
    open.pop_back();
    if (value->is_string() && !ValidUtf8(value->template get_ref<const std::string&>())) return "a string is not UTF-8";
    if (!value->is_structured()) continue;
    // Only arrays and objects get here, so plain values inside the deepest allowed one pass.
    if (depth > base::json::kMaxDepth) return "the tree is deeper than the limit";
    for (auto it = value->begin(); it != value->end(); ++it) {
      if (value->is_object() && !ValidUtf8(it.key())) return "a key is not UTF-8";
      open.push_back({&*it, depth + 1});
    }
  }
  return "";
}

template <class Json>
std::string CheckAs(std::string_view text) {
  constexpr size_t kLimit = 1 << 16;
  base::json::Fault fault = base::json::Fault::None;
  const Json tree = base::json::ReadTree<Json>(text, kLimit, fault);
  const bool scanned = text.size() <= kLimit && base::json::ScanDocument(text).has_value();
  if (fault != base::json::Fault::None) {
    if (!tree.is_discarded()) return "a fault came with a tree";
    if (fault == base::json::Fault::TooLarge && text.size() <= kLimit) return "refused as too large within the limit";
    // NotJson may follow a passed scan, as a number too large for a double can do.
    if (fault != base::json::Fault::NotJson && fault != base::json::Fault::TooLarge && scanned) {
      return "refused text the scan passed";
    }
    return "";
  }
  if (!scanned) return "a tree of text the scan refused";
  if (const std::string problem = TreeProblem(tree); !problem.empty()) return problem;
  try {
    const std::string dumped = tree.dump();  // no repair: it throws on bad UTF-8
    if (Json::parse(dumped) != tree) return "the tree does not read back as itself";
  } catch (const std::exception& error) {
    return std::string("the tree does not dump: ") + error.what();
  }
  return "";
}

}  // namespace

std::string CheckJsonInput(std::string_view text) {
  if (std::string problem = CheckAs<nlohmann::json>(text); !problem.empty()) return problem;
  return CheckAs<nlohmann::ordered_json>(text);
}

}  // namespace base_test
