#pragma once

#include <string_view>

// The page-side scripts' files, compiled in (shell/common/embed_scripts.cmake).
namespace shell::bridge::scripts {

std::string_view Runtime();          // runtime.js
std::string_view WebKitMessaging();  // webkit_messaging.js

}  // namespace shell::bridge::scripts
