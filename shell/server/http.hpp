#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell::server {

// A request of the web view for a page-origin URL, as a transport hands it over.
struct Request {
  std::string method;  // as received; matching is done without regard to letter case
  std::string path;    // URL path with query, e.g. "/assets/index.js?v=1"
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. Range, If-None-Match
};

// The page server's answer. `body` may point into the read-only page files (no copy);
// `ownedBody` holds the bytes of a generated answer (the rewritten index, error texts).
struct Response {
  int status = 200;
  std::string reason;  // "OK", "Not Found", ...
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type, Content-Length, ...
  std::string ownedBody;
  const unsigned char* body = nullptr;  // when set, the body is [body, body + bodySize)
  size_t bodySize = 0;

  std::string_view Body() const {
    return body ? std::string_view(reinterpret_cast<const char*>(body), bodySize)
                : std::string_view(ownedBody);
  }
};

}  // namespace shell::server
