#pragma once

#include <string>
#include <string_view>

namespace server_test {

// Turns arbitrary bytes into a request (method, path and headers, split at line feeds) for a
// page server over the test fixture, and checks what any answer must hold: a known status,
// 405 exactly for methods other than GET, a Content-Length that matches the body, and a body
// that is (part of) a file below the root, never one outside it. "" when all holds.
std::string CheckPageRequest(std::string_view bytes);

}  // namespace server_test
