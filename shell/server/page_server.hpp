#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "shell/server/http.hpp"
#include "shell/server/page_file.hpp"

namespace shell::server {

// Answers the web view's requests for the page origin from the page files in memory.
//
// - The root is the directory holding the top-most index.html (the shortest such path, the
//   first in lexical order among equals); "frontend/dist" for the built-in files.
// - Two reserved paths serve the bridge's messaging and runtime scripts.
// - "/" and "/index.html" (any path that resolves to the root's index.html) get the index
//   with the two scripts inserted as the first children of its head, messaging script first.
// - Only GET, in any letter case, is served; anything else gets 405.
// - The path, percent-decoded, without its query, cleaned of ".", ".." and doubled "/",
//   names a file below the root and can never leave it: 404 for no such name; 500 with a short
//   text, logged at error level, for a directory without a final "/" or a file with one; a
//   directory with a final "/" serves its own index.html (404 without one).
// - Every HTML document carries kContentSecurityPolicy: the page may load and connect to its
//   own origin only, so nothing it shows (a debt's text included) can reach the network.
// - Files carry a strong ETag; If-Match, If-None-Match, Range and If-Range follow the HTTP
//   rules (single and multiple byte ranges). No caching header is sent.
//
// A response's body points into the page files or into the server, never copied (only the
// parts of a multi-range answer and error texts are owned): the server must outlive it.
// Handle keeps no state between requests and may be called from any thread.
class PageServer {
 public:
  static constexpr std::string_view kMessagingScriptPath = "/__bridge/messaging.js";
  static constexpr std::string_view kRuntimeScriptPath = "/__bridge/runtime.js";
  // Inline styles are the framework's theme and the page's font faces; data: and blob:
  // images never leave the page.
  static constexpr std::string_view kContentSecurityPolicy =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
      "form-action 'self'";

  // `files` must outlive the server (their bytes are served without copying). Throws
  // std::invalid_argument when a page file would hide a reserved path.
  PageServer(std::span<const PageFile> files, std::string messagingScript,
             std::string runtimeScript);
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  Response Handle(const Request& request) const;

  // The page root, relative like the file paths ("" for the top directory).
  const std::string& Root() const { return root_; }

 private:
  struct Entry {
    std::string_view bytes;
    std::string etag;
    std::string contentType;
  };

  Response ServeName(const Request& request, const std::string& name, bool finalSlash) const;
  Response ServeEntry(const Request& request, const Entry& entry) const;
  void PrepareIndex();
  Response Refuse(const std::string& name, std::string_view why) const;

  std::string root_;
  std::map<std::string, Entry, std::less<>> files_;  // by path below the root
  std::set<std::string, std::less<>> directories_;   // by path below the root, "" included
  Entry messagingScript_;
  Entry runtimeScript_;
  std::string messagingScriptText_;
  std::string runtimeScriptText_;
  std::string indexText_;  // the root's index.html with the two script elements
};

}  // namespace shell::server
