#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/server/http.hpp"

// The HTTP rules for conditional and byte-range GET requests on a fixed representation.
namespace shell::server {

// The value of the first header named `name` (letter case ignored), if any.
std::optional<std::string_view> HeaderValue(const Request& request, std::string_view name);

// Whether an If-Match / If-None-Match list ("*" or entity tags) holds `etag` (a strong tag,
// quotes included). The strong comparison never matches a weak tag of the list.
bool EntityTagListMatches(std::string_view list, std::string_view etag, bool strongComparison);

struct ByteRange {
  size_t first = 0;
  size_t length = 0;
};

// A Range header read against a representation of `size` bytes.
struct RangeRequest {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::vector<ByteRange> ranges;  // in request order, for Partial
};

// "bytes=" ranges, suffix ranges included. A header that is not a valid byte-range set, or
// ranges that add up to more than the representation (overlaps), ask for the whole;
// ranges none of which overlaps the representation are unsatisfiable.
RangeRequest ReadRange(std::string_view header, size_t size);

}  // namespace shell::server
