/*
 * Stores the bound operations by full name and writes them out as one nested JSON description. Add
 * lets in only names that split into three identifiers, so DescriptionJson can split the stored
 * names again and use all three parts unchecked. The map's order puts names with the same prefix
 * next to each other, so comparing each name with the one before is enough to open and close every
 * level once.
 */
#include "shell/bridge/binding_table.hpp"

#include <stdexcept>

#include "base/json_string.hpp"

namespace shell::bridge {
namespace {

// Digits may follow but not lead: "T2" passes, "2T" does not. Only ASCII letters count, whatever
// the locale.
bool IsIdentifier(std::string_view part) {
  if (part.empty() || (part[0] >= '0' && part[0] <= '9')) return false;
  for (const char c : part) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// "ns.Type.Op" split in three identifiers, or an empty vector.
std::vector<std::string_view> SplitFullName(std::string_view name) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t dot = name.find('.', start);
    // After the last dot, `dot` is npos and the huge length is cut to the rest of the name. "a..c"
    // gives an empty middle part, which IsIdentifier refuses.
    parts.push_back(name.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return {};
  for (const auto part : parts) {
    if (!IsIdentifier(part)) return {};
  }
  return parts;
}

void AppendOperation(std::string& out, const Operation& operation) {
  out += "{\"name\":";
  base::AppendJsonString(out, operation.fullName);
  out += ",\"params\":[";
  for (size_t i = 0; i < operation.params.size(); ++i) {
    if (i > 0) out += ',';
    out += operation.params[i] == ParamKind::Int64 ? "\"int64\"" : "\"string\"";
  }
  out += "],\"results\":[";
  std::string_view kinds = operation.resultKind;  // several kinds are joined by ","
  // "string,error" is written as two entries: the first pass removes seven characters, the second
  // the rest. An empty kind skips the loop and leaves "results":[].
  for (size_t comma = 0; !kinds.empty(); kinds.remove_prefix(comma == kinds.npos ? kinds.size() : comma + 1)) {
    if (out.back() != '[') out += ',';
    comma = kinds.find(',');
    base::AppendJsonString(out, kinds.substr(0, comma));
  }
  out += "]}";
}

// Closes the levels of `previous` that `next` does not share, opens those it adds.
void MoveBetween(std::string& out, const std::vector<std::string_view>& previous,
                 const std::vector<std::string_view>& next) {
  // Stops at 2 because the operation's own name is always written. From "a.T.X" to "a.U.Y" one
  // level is shared, so one brace closes T, then a comma, "U":{ and "Y": follow.
  size_t shared = 0;
  while (!previous.empty() && shared < 2 && previous[shared] == next[shared]) ++shared;
  if (!previous.empty()) {
    for (size_t level = shared; level < 2; ++level) out += '}';
    out += ',';
  }
  for (size_t level = shared; level < 3; ++level) {
    base::AppendJsonString(out, next[level]);
    out += level < 2 ? ":{" : ":";
  }
}

}  // namespace

void BindingTable::Add(Operation operation) {
  if (SplitFullName(operation.fullName).empty()) {
    throw std::invalid_argument("bad operation name '" + operation.fullName + "'");
  }
  if (!operation.invoke) throw std::invalid_argument("operation '" + operation.fullName + "' has no call");
  // Copied first because the emplace may empty `operation` even when the name is taken, and the
  // error text still needs it.
  const std::string name = operation.fullName;
  if (!operations_.emplace(name, std::move(operation)).second) {
    throw std::invalid_argument("operation '" + name + "' is bound twice");
  }
}

const Operation* BindingTable::Find(std::string_view fullName) const {
  const auto found = operations_.find(fullName);
  return found == operations_.end() ? nullptr : &found->second;
}

std::string BindingTable::DescriptionJson() const {
  std::string out = "{";
  std::vector<std::string_view> previous;
  for (const auto& [name, operation] : operations_) {
    const auto parts = SplitFullName(name);
    MoveBetween(out, previous, parts);
    AppendOperation(out, operation);
    previous = parts;
  }
  // AppendOperation has closed the last operation; the type, the namespace and the outer object
  // are still open.
  out += previous.empty() ? "}" : "}}}";
  return out;
}

namespace detail {

std::string EncodeText(std::string_view text) {
  std::string out;
  base::AppendJsonString(out, text);
  return out;
}

std::string FailureText(const base::Status& status) {
  return status.message().empty() ? "operation failed" : status.message();
}

}  // namespace detail
}  // namespace shell::bridge
