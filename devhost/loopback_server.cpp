#include "devhost/loopback_server.hpp"

#include <utility>

#include "base/tagged_log.hpp"
#include "devhost/socket_calls.hpp"
#include "shell/server/request_path.hpp"

namespace devhost {

namespace {

std::optional<std::string_view> HeaderValue(SoupServerMessage* message, const char* name) {
  const char* value =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

std::string_view QueryString(SoupServerMessage* message) {
  const char* query = g_uri_get_query(soup_server_message_get_uri(message));
  return query ? query : "";
}

shell::server::Request ToRequest(SoupServerMessage* message) {
  shell::server::Request request;
  request.method = soup_server_message_get_method(message);
  // libsoup hands the path over decoded; the page server, like the window's, takes it as
  // the request line has it, so "%3F" must not turn into the start of a query.
  GUri* uri = soup_server_message_get_uri(message);
  char* path =
      g_uri_escape_string(g_uri_get_path(uri), G_URI_RESERVED_CHARS_ALLOWED_IN_PATH, FALSE);
  request.path = path;
  g_free(path);
  if (const char* query = g_uri_get_query(uri)) request.path += std::string("?") + query;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  const char* name;
  const char* value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    request.headers.emplace_back(name, value);
  }
  return request;
}

void SendResponse(SoupServerMessage* message, const shell::server::Response& response) {
  soup_server_message_set_status(message, static_cast<guint>(response.status),
                                 response.reason.empty() ? nullptr : response.reason.c_str());
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response.headers) {
    // libsoup writes the length of the body it is given.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Length") == 0) continue;
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  std::string_view body = response.Body();
  if (body.empty()) return;
  soup_message_body_append(soup_server_message_get_response_body(message),
                           response.body ? SOUP_MEMORY_STATIC : SOUP_MEMORY_COPY, body.data(),
                           body.size());
}

// The line tells a developer why the page gets no bridge; the offered token stays out of it.
void RefuseAndLog(SoupServerMessage* message, std::string_view what) {
  std::string line = "refused ";
  line += what;
  line += " (origin ";
  line += HeaderValue(message, "Origin").value_or("none");
  line += ")";
  base::tagged_log::Error(line);
  soup_server_message_set_status(message, SOUP_STATUS_FORBIDDEN, nullptr);
}

struct SocketContext {
  LoopbackServer* host;
  SocketRegistry* sockets;
  uint64_t id;
  std::shared_ptr<shell::bridge::AnswerSink> sink;
};

}  // namespace

LoopbackServer::LoopbackServer(Paths paths, std::string token, PageHandler page,
                               MessageHandler bridge)
    : paths_(std::move(paths)),
      token_(std::move(token)),
      page_(std::move(page)),
      bridge_(std::move(bridge)),
      server_(soup_server_new("server-header", "tallowin-devhost", nullptr)) {
  soup_server_add_handler(server_, nullptr, OnPageRequest, this, nullptr);
  // The plain handler of the socket path runs first and refuses a handshake by setting a
  // status; libsoup completes the handshakes it leaves alone.
  soup_server_add_handler(server_, paths_.socket.c_str(), OnHandshake, this, nullptr);
  soup_server_add_websocket_handler(server_, paths_.socket.c_str(), nullptr, nullptr, OnSocket,
                                    this, nullptr);
  // Loopback only: compressing answers costs both ends time and saves nothing.
  soup_server_remove_websocket_extension(server_, SOUP_TYPE_WEBSOCKET_EXTENSION_DEFLATE);
}

LoopbackServer::~LoopbackServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

bool LoopbackServer::Listen(uint16_t port, std::string& error) {
  GError* failure = nullptr;
  if (!soup_server_listen_local(server_, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &failure)) {
    error = failure->message;
    g_error_free(failure);
    return false;
  }
  GSList* uris = soup_server_get_uris(server_);
  uint16_t bound = static_cast<uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  policy_.emplace(bound, token_);
  return true;
}

std::string LoopbackServer::Url() const { return policy_->Origin() + "/"; }

void LoopbackServer::OnPageRequest(SoupServer*, SoupServerMessage* message, const char*,
                                   GHashTable*, gpointer self) {
  static_cast<LoopbackServer*>(self)->ServePage(message);
}

void LoopbackServer::OnHandshake(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                                 gpointer self) {
  static_cast<LoopbackServer*>(self)->CheckHandshake(message);
}

void LoopbackServer::OnSocket(SoupServer*, SoupServerMessage*, const char*,
                              SoupWebsocketConnection* connection, gpointer self) {
  static_cast<LoopbackServer*>(self)->Adopt(connection);
}

// Whether the page server takes `path` for the token script: it cleans the path first, so
// "//__bridge/messaging.js" names the script as well.
bool LoopbackServer::NamesTokenScript(const std::string& path) const {
  shell::server::CleanPath clean = shell::server::CleanRequestPath(path);
  return !clean.finalSlash && "/" + clean.name == paths_.tokenScript;
}

void LoopbackServer::ServePage(SoupServerMessage* message) {
  shell::server::Request request = ToRequest(message);
  if (request.path.starts_with(kAnswersPath)) {
    ServeLongAnswer(message, std::string_view(request.path).substr(kAnswersPath.size()));
    return;
  }
  if (NamesTokenScript(request.path) &&
      !policy_->MayReceiveToken(HeaderValue(message, "Host"), HeaderValue(message, "Sec-Fetch-Site"))) {
    RefuseAndLog(message, "the bridge script to a request of another site");
    return;
  }
  // The page server answers ranges itself; libsoup would cut a range out of any 200 again.
  soup_message_headers_remove(soup_server_message_get_request_headers(message), "Range");
  SendResponse(message, page_(request));
}

// A long answer goes only to the host's own page (the same check as the token's script),
// once, under the secret name the page was sent on its socket.
void LoopbackServer::ServeLongAnswer(SoupServerMessage* message, std::string_view name) {
  if (!policy_->MayReceiveToken(HeaderValue(message, "Host"), HeaderValue(message, "Sec-Fetch-Site"))) {
    RefuseAndLog(message, "a bridge answer to a request of another site");
    return;
  }
  std::optional<std::string> answer;
  if (std::string_view(soup_server_message_get_method(message)) == "GET") answer = sockets_.TakeLongAnswer(name);
  if (!answer) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_append(headers, "Content-Type", "application/json; charset=utf-8");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  auto* text = new std::string(std::move(*answer));
  GBytes* body = g_bytes_new_with_free_func(text->data(), text->size(),
                                            [](gpointer held) { delete static_cast<std::string*>(held); }, text);
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), body);
  g_bytes_unref(body);
}

void LoopbackServer::CheckHandshake(SoupServerMessage* message) {
  if (!policy_->AllowsBridge(HeaderValue(message, "Origin"), QueryString(message))) {
    RefuseAndLog(message, "a bridge connection without the page's origin and token");
  }
}

void LoopbackServer::Adopt(SoupWebsocketConnection* connection) {
  // The host's own page may send what the window's channel would carry, of any size.
  soup_websocket_connection_set_max_incoming_payload_size(connection, 0);
  uint64_t id = sockets_.Add(connection);
  auto* context =
      new SocketContext{this, &sockets_, id, std::make_shared<SocketAnswerSink>(sockets_, id)};
  g_signal_connect_data(
      connection, "message",
      G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
        // Large calls come as binary frames (see socket_messaging.js): the same UTF-8 text,
        // or the call spliced around its long argument.
        if (type != SOUP_WEBSOCKET_DATA_TEXT && type != SOUP_WEBSOCKET_DATA_BINARY) return;
        auto* socket = static_cast<SocketContext*>(data);
        gsize size = 0;
        const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        std::string_view frame(text ? text : "", size);
        if (type == SOUP_WEBSOCKET_DATA_BINARY && frame.starts_with(kSplicedCallMark)) {
          std::string whyNot;
          std::optional<std::string> message = SplicedCallMessage(frame, whyNot);
          if (!message) {
            base::tagged_log::Error("bridge: dropped a call message: " + whyNot);
            return;
          }
          socket->host->bridge_(std::move(*message), socket->sink);
          return;
        }
        socket->host->bridge_(std::string(frame), socket->sink);
      }),
      context, +[](gpointer data, GClosure*) { delete static_cast<SocketContext*>(data); },
      GConnectFlags{});
  g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection*, gpointer data) {
                     auto* socket = static_cast<SocketContext*>(data);
                     socket->sockets->Remove(socket->id);
                   }),
                   context);
}

}  // namespace devhost
