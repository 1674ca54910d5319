/*
 * Tests URIs against the page origin with GLib's parser and cuts the request target out of those
 * that match. Both public functions share one origin test, but only IsPageOrigin looks inside a
 * blob: URI, so a blob can be on the origin and still have no target.
 */
#include "shell/gtk/page_origin.hpp"

#include <glib.h>

#include <memory>

namespace shell::gtk {
namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

UriPtr ParseUri(std::string_view text) {
  const std::string copy(text);
  return UriPtr(g_uri_parse(copy.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

bool SameText(const char* value, std::string_view expected) {
  return value && g_ascii_strcasecmp(value, std::string(expected).c_str()) == 0;
}

bool IsOnPageOrigin(GUri* uri) {
  return SameText(g_uri_get_scheme(uri), kPageScheme) && SameText(g_uri_get_host(uri), kPageHost) &&
         g_uri_get_userinfo(uri) == nullptr && g_uri_get_port(uri) == -1;
}

}  // namespace

bool IsPageOrigin(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  if (uri.size() > kBlob.size() && g_ascii_strncasecmp(uri.data(), kBlob.data(), kBlob.size()) == 0) {
    uri.remove_prefix(kBlob.size());
  }
  const UriPtr parsed = ParseUri(uri);
  return parsed && IsOnPageOrigin(parsed.get());
}

std::optional<std::string> PageRequestTarget(std::string_view uri) {
  const UriPtr parsed = ParseUri(uri);
  if (!parsed || !IsOnPageOrigin(parsed.get())) return std::nullopt;
  const char* path = g_uri_get_path(parsed.get());
  std::string target(*path ? path : "/");
  if (const char* query = g_uri_get_query(parsed.get())) target.append("?").append(query);
  return target;
}

}  // namespace shell::gtk
