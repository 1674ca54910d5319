#pragma once

#include <webkit2/webkit2.h>

#include "shell/server/page_server.hpp"

namespace shell::gtk {

// Registers the page scheme on `context`, secure and CORS-enabled, and answers each of its
// requests from `server` on the main loop. Requests for other origins never reach it: the
// web view fetches them from the network itself. `server` must outlive the context.
void RegisterPageScheme(WebKitWebContext* context, const server::PageServer& server);

}  // namespace shell::gtk
