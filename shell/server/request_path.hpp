#pragma once

#include <string>
#include <string_view>

namespace shell::server {

// A request path reduced to a name below the page root.
struct CleanPath {
  std::string name;         // "assets/index.js"; "" for the root itself
  bool finalSlash = false;  // the request named it with a "/" after it
};

// Drops the query and fragment, decodes %XX escapes (a malformed one stays as it is), removes
// one leading "/" and resolves ".", ".." and doubled "/". ".." never climbs above the root.
CleanPath CleanRequestPath(std::string_view path);

}  // namespace shell::server
