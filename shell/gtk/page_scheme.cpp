/*
 * Answers WebKit's requests for the page scheme from the page server. RegisterPageScheme hands
 * OnRequest to the context; a request is then checked against the page origin, converted, handled
 * and turned into a WebKit response, all in one synchronous call. A request without a page target
 * is logged and ended with an error, so both paths through OnRequest finish the request.
 */
#include "shell/gtk/page_scheme.hpp"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "base/tagged_log.hpp"
#include "shell/gtk/page_origin.hpp"

namespace shell::gtk {
namespace {

server::Request ToRequest(WebKitURISchemeRequest* request, std::string target) {
  server::Request converted;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  converted.method = method ? method : "GET";
  converted.path = std::move(target);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      converted.headers.emplace_back(name, value);
    }
  }
  return converted;
}

// The body as bytes that live as long as WebKit reads them: the page files themselves, or
// the response's own text moved to the heap.
GBytes* BodyBytes(server::Response& response) {
  // Wrapped without a copy, so response.body must stay valid after this function returns, until
  // WebKit has read the stream.
  if (response.body) return g_bytes_new_static(response.body, response.bodySize);
  auto* owned = new std::string(std::move(response.ownedBody));
  // data() is taken after the move to the heap, since a short string may keep its characters
  // inside the object. The last unref of the bytes deletes the string.
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer text) { delete static_cast<std::string*>(text); },
                                    owned);
}

void FinishWithResponse(WebKitURISchemeRequest* request, server::Response response) {
  GBytes* bytes = BodyBytes(response);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, response.status, response.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The WebKit response has its own setter for the content type, so this header is passed both
    // ways.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  // The objects still in use hold their own references by now, so dropping the local ones does not
  // cut the answer short.
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void OnRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& server = *static_cast<const server::PageServer*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<std::string> target = PageRequestTarget(uri);
  if (!target) {
    base::tagged_log::Error(std::string("refused a request outside the page origin: ") + uri);
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                        "not the page origin");
    webkit_uri_scheme_request_finish_error(request, error);
    // WebKit does not take ownership of the error, so it is freed here.
    g_error_free(error);
    return;
  }
  FinishWithResponse(request, server.Handle(ToRequest(request, std::move(*target))));
}

}  // namespace

void RegisterPageScheme(WebKitWebContext* context, const server::PageServer& server) {
  const std::string scheme(kPageScheme);
  // User data is a plain gpointer, hence the const_cast; OnRequest reads it back as const. With no
  // destroy notify, the context never frees the server.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), OnRequest,
                                         const_cast<server::PageServer*>(&server), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk
