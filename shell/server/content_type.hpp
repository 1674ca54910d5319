#pragma once

#include <string>
#include <string_view>

namespace shell::server {

// The Content-Type of a page file: by the name's extension for the page's text files (and
// the few other kinds a page may hold), the four web-font formats by their first bytes,
// "application/octet-stream" for anything else.
std::string ContentTypeFor(std::string_view name, std::string_view bytes);

}  // namespace shell::server
