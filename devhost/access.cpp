/*
 * Makes a run's random token and decides, by exact match on request headers, who may be handed it
 * and who may connect with it. The policy derives its expected origin and host from one port, so
 * both checks hold for that port alone. Neither check changes any state, and each refuses when its
 * Origin or Host header is absent.
 */
#include "devhost/access.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace devhost {

namespace {

constexpr size_t kTokenBytes = 32;

void FillRandom(unsigned char* data, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at the first unfilled byte.
    ssize_t got = getrandom(data + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<size_t>(got);
  }
}

}  // namespace

std::string NewRunToken() {
  std::array<unsigned char, kTokenBytes> bytes{};
  FillRandom(bytes.data(), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    // High half first: byte 0x3c becomes "3c", and leading zeros stay, so the length is fixed.
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 0x0f]);
  }
  return token;
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Differences gather without an early exit; one unequal pair leaves a bit set for good.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::optional<std::string_view> QueryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == key) {
      // The first match wins, and the result views the caller's buffer. "token=" gives an empty
      // value, while a bare "token" is skipped.
      return pair.substr(equals + 1);
    }
    if (end == std::string_view::npos) break;
    // For "a=1&token=x", end is 3, so four characters go and "token=x" remains.
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

AccessPolicy::AccessPolicy(uint16_t port, std::string token)
    : origin_("http://127.0.0.1:" + std::to_string(port)),
      host_("127.0.0.1:" + std::to_string(port)),
      token_(std::move(token)) {}

bool AccessPolicy::AllowsBridge(std::optional<std::string_view> origin,
                                std::string_view query) const {
  if (!origin || *origin != origin_) return false;
  std::optional<std::string_view> offered = QueryValue(query, "token");
  return offered && SameSecret(*offered, token_);
}

bool AccessPolicy::MayReceiveToken(std::optional<std::string_view> host,
                                   std::optional<std::string_view> fetchSite) const {
  if (!host || *host != host_) return false;
  // Absent: a client that is no browser page (a local tool). "none": the user opened it.
  return !fetchSite || *fetchSite == "same-origin" || *fetchSite == "none";
}

}  // namespace devhost
