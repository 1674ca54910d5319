/*
 * Turns raw bytes into a request, has one shared page server answer it, and compares the answer
 * with the bodies that server may send. The server and the list of bodies are built on first use
 * and kept for later calls, so a call costs only its own request. The status is checked first,
 * then the method rule, then the body, and the first problem found is returned as text.
 */
#include "tests/server/page_request_check.hpp"

#include <optional>
#include <set>
#include <vector>

#include "shell/server/page_server.hpp"
#include "tests/server/page_server_fixture.hpp"

namespace server_test {
namespace {

const shell::server::PageServer& Server() {
  static const shell::server::PageServer server(Files(), std::string(kMessaging), std::string(kRuntime));
  return server;
}

// Everything the server may send whole: the files below the root, the served index, scripts.
const std::vector<std::string>& Servable() {
  // The index is taken from the server's own answer, because the served page can differ from the
  // stored file. Fixture files outside site/ are left out, so sending one counts as a problem.
  static const std::vector<std::string> servable = [] {
    std::vector<std::string> bodies = {std::string(kMessaging), std::string(kRuntime),
                                       std::string(Server().Handle({"GET", "/", {}}).Body())};
    for (const auto& file : Files()) {
      if (file.path.starts_with("site/")) bodies.emplace_back(file.Bytes());
    }
    return bodies;
  }();
  return servable;
}

std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  // The comparison is <= so that empty input still gives one empty line, which RequestFrom needs
  // for lines[0]. Input ending in a line feed gives a last empty line.
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

shell::server::Request RequestFrom(std::string_view bytes) {
  const auto lines = Lines(bytes);
  shell::server::Request request{std::string(lines[0]), lines.size() > 1 ? std::string(lines[1]) : "/", {}};
  for (size_t i = 2; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(':');
    // A line without a colon is dropped. Otherwise the first colon splits it, and spaces after it
    // stay in the value.
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(lines[i].substr(0, colon), lines[i].substr(colon + 1));
  }
  return request;
}

std::optional<std::string> Header(const shell::server::Response& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

bool IsGet(const std::string& method) {
  // Setting bit 0x20 turns an ASCII capital into its small letter, so "get" and "GeT" count as GET
  // too.
  return method.size() == 3 && (method[0] | 0x20) == 'g' && (method[1] | 0x20) == 'e' && (method[2] | 0x20) == 't';
}

bool IsPartOfServable(std::string_view body) {
  for (const auto& whole : Servable()) {
    // An empty body is found in any text, so an empty 206 passes.
    if (whole.find(body) != std::string::npos) return true;
  }
  return false;
}

std::string CheckBody(const shell::server::Response& response) {
  const std::string_view body = response.Body();
  if (body.find(kSecret) != std::string_view::npos) return "served a file outside the root";
  if (const auto length = Header(response, "Content-Length"); length && *length != std::to_string(body.size())) {
    return "Content-Length does not match the body";
  }
  switch (response.status) {
    case 200:
      for (const auto& whole : Servable()) {
        if (body == whole) return "";
      }
      return "200 with a body that is no servable file";
    case 206:
      // A multipart body puts boundaries and headers between its ranges, so it is no single piece
      // of a file; only the checks above apply to it.
      if (Header(response, "Content-Type").value_or("").starts_with("multipart/byteranges")) return "";
      return IsPartOfServable(body) ? "" : "206 with a body that is no part of a servable file";
    case 500: return body.empty() ? "500 without a text" : "";
    default: return body.empty() ? "" : "a body with status " + std::to_string(response.status);
  }
}

}  // namespace

std::string CheckPageRequest(std::string_view bytes) {
  static const std::set<int> kStatuses = {200, 206, 304, 404, 405, 412, 416, 500};
  const auto request = RequestFrom(bytes);
  const auto response = Server().Handle(request);
  if (!kStatuses.contains(response.status)) return "unexpected status " + std::to_string(response.status);
  // True when exactly one of the two holds: a 405 for GET, or another status for a different
  // method.
  if ((response.status == 405) != !IsGet(request.method)) return "405 for GET or not for another method";
  return CheckBody(response);
}

}  // namespace server_test
