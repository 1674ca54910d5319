#pragma once

#include <string_view>

// The browser host's page-side script file, compiled in (cmake/embed_scripts.cmake).
namespace devhost::scripts {

std::string_view SocketMessaging();  // socket_messaging.js

}  // namespace devhost::scripts
