/*
 * Recognises addresses of the page's private origin and extracts what they ask for. Both public
 * functions rely on AfterAuthority, which accepts only the exact scheme and host, ignoring ASCII
 * case.
 */
#include "shell/webview2/page_origin.hpp"

#include "base/ascii.hpp"

namespace shell::webview2 {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr std::string_view kHost = "tallowin.invalid";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         base::EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The part after the authority ("/a?b#c", "?b", ""), when the authority is exactly our host.
std::optional<std::string_view> AfterAuthority(std::string_view uri) {
  if (!StartsWithNoCase(uri, kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const size_t end = uri.find_first_of("/?#");
  // Without a path, query or fragment the authority runs to the end. "tallowin.invalid:80" is
  // longer than the host and fails the comparison.
  const std::string_view authority = uri.substr(0, end);
  if (authority.size() != kHost.size() || !base::EqualIgnoringAsciiCase(authority, kHost)) {
    return std::nullopt;  // another host, a port or a user part
  }
  return end == std::string_view::npos ? std::string_view() : uri.substr(end);
}

}  // namespace

bool IsPageOrigin(std::string_view uri) {
  // Only one "blob:" is removed, so what follows must itself be an address of the origin.
  if (StartsWithNoCase(uri, "blob:")) uri.remove_prefix(5);
  return AfterAuthority(uri).has_value();
}

std::optional<std::string> PageRequestTarget(std::string_view uri) {
  std::optional<std::string_view> rest = AfterAuthority(uri);
  if (!rest) return std::nullopt;
  const std::string_view target = rest->substr(0, rest->find('#'));
  return target.starts_with('/') ? std::string(target) : "/" + std::string(target);
}

}  // namespace shell::webview2
