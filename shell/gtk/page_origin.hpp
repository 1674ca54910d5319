#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::gtk {

// The page's private origin: a scheme of our own, registered secure and CORS-enabled, and a
// host that names nothing on any network.
inline constexpr std::string_view kPageScheme = "tallowin";
inline constexpr std::string_view kPageHost = "app";
inline constexpr std::string_view kPageRootUri = "tallowin://app/";

// Whether a URI belongs to the page origin: our scheme and host, no user part or port, or a
// blob: URI made by a page of that origin (the page's downloads).
bool IsPageOrigin(std::string_view uri);

// The path with its query ("/assets/a.js?v=1") that a page-origin URI asks for; nothing for
// any other URI. The path stays percent-encoded, as the page server expects.
std::optional<std::string> PageRequestTarget(std::string_view uri);

}  // namespace shell::gtk
