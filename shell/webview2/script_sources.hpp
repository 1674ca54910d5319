#pragma once

#include <string_view>

// The Windows window's page-side script file, compiled in (cmake/embed_scripts.cmake).
namespace shell::webview2::scripts {

std::string_view WebView2Messaging();  // webview2_messaging.js

}  // namespace shell::webview2::scripts
