#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::webview2 {

// The page's private origin: plain HTTP on a host that no network can answer for (.invalid
// never resolves). Every request of the web view for it is answered by the page server.
inline constexpr std::string_view kPageRootUri = "http://tallowin.invalid/";
inline constexpr wchar_t kPageRequestFilter[] = L"http://tallowin.invalid/*";
// The web view's browser arguments: the page origin counts as potentially trustworthy, as a
// secure origin would, so that downloads it starts are not blocked as insecure ones.
inline constexpr wchar_t kBrowserArguments[] =
    L"--unsafely-treat-insecure-origin-as-secure=http://tallowin.invalid";

// Whether a URI belongs to the page origin: http, our host, no user part or port, or a blob:
// URI made by a page of that origin (the page's downloads).
bool IsPageOrigin(std::string_view uri);

// The path with its query ("/assets/a.js?v=1") that a page-origin URI asks for, still
// percent-encoded; nothing for any other URI.
std::optional<std::string> PageRequestTarget(std::string_view uri);

}  // namespace shell::webview2
