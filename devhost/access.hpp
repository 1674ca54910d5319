#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devhost {

// A fresh secret for one run of the host: 32 bytes from the kernel's CSPRNG, as 64 hex
// digits. Throws std::system_error when the kernel gives no random bytes.
std::string NewRunToken();

// Compares two secrets in a time that does not depend on where they first differ.
bool SameSecret(std::string_view a, std::string_view b);

// The value of `key` in a URL query ("a=1&token=..."), taken as it stands (no decoding).
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view key);

// Who may use the bridge of one run. Any page the user visits can reach a loopback port,
// so the bridge answers only the host's own page: a WebSocket handshake must come from the
// host's own origin and carry the run's token, and the script that carries the token is
// handed only to requests that the browser marks as coming from that same origin.
class AccessPolicy {
 public:
  AccessPolicy(uint16_t port, std::string token);

  const std::string& Origin() const { return origin_; }  // "http://127.0.0.1:<port>"
  const std::string& Token() const { return token_; }

  // The handshake's Origin header (nullopt when absent) and the query of its URL.
  bool AllowsBridge(std::optional<std::string_view> origin, std::string_view query) const;

  // The request's Host and Sec-Fetch-Site headers (nullopt when absent). A browser that
  // loads the script for another site's page says so in Sec-Fetch-Site; a Host other than
  // ours is a name that was made to point at the loopback address.
  bool MayReceiveToken(std::optional<std::string_view> host,
                       std::optional<std::string_view> fetchSite) const;

 private:
  std::string origin_;
  std::string host_;
  std::string token_;
};

}  // namespace devhost
