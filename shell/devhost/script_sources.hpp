#pragma once

#include <string_view>

// The browser host's page-side script file, compiled in (shell/common/embed_scripts.cmake).
namespace shell::devhost::scripts {

std::string_view SocketMessaging();  // socket_messaging.js

}  // namespace shell::devhost::scripts
