/*
 * Builds lookup tables from the page files once, then answers GET requests from them without
 * changing anything. Construction finds the root, gives each file below it an entry with bytes,
 * tag and content type, and swaps the index for a rewritten one. A request then passes the method
 * check, path cleaning and the two script paths on its way to a name lookup, and the entry found
 * is answered as its conditional and range headers ask. Entries hold views into the page files or
 * the server's own strings, so those strings must stay unchanged once an entry is made.
 */
#include "shell/server/page_server.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "base/tagged_log.hpp"
#include "shell/server/conditional_get.hpp"
#include "shell/server/content_type.hpp"
#include "shell/server/head_insertion.hpp"
#include "shell/server/request_path.hpp"

namespace shell::server {
namespace {

constexpr std::string_view kIndex = "index.html";
constexpr std::string_view kJavaScript = "text/javascript; charset=utf-8";
constexpr std::string_view kMultipartBoundary = "tallowin-byte-range-boundary";

// Setting bit 0x20 turns an ASCII capital into its small letter, 'G' (0x47) into 'g' (0x67). The
// size test comes first and keeps the indexing in bounds.
bool IsGet(std::string_view method) {
  return method.size() == 3 && (method[0] | 0x20) == 'g' && (method[1] | 0x20) == 'e' &&
         (method[2] | 0x20) == 't';
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view DirectoryOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The directory of the top-most index.html: the shortest path, the first in lexical order
// among equals; the top directory when there is none.
std::string FindRoot(std::span<const PageFile> files) {
  std::string_view best;
  for (const auto& file : files) {
    if (BaseName(file.path) != kIndex) continue;
    // Length is counted in characters: "frontend/dist/index.html" (24) beats
    // "frontend/dist/help/index.html" (29). `best` stays empty when no file matches, and
    // DirectoryOf then gives "".
    if (best.empty() || file.path.size() < best.size() ||
        (file.path.size() == best.size() && file.path < best)) {
      best = file.path;
    }
  }
  return std::string(DirectoryOf(best));
}

// A strong entity tag from the bytes (64-bit FNV-1a).
std::string EntityTag(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag = "\"";
  // Takes four bits at a time from the top, so the tag has 16 digits between its quotes, leading
  // zeros included.
  for (int shift = 60; shift >= 0; shift -= 4) tag += kHex[(hash >> shift) & 0xf];
  return tag + "\"";
}

Response Status(int status, std::string reason) {
  Response response;
  response.status = status;
  response.reason = std::move(reason);
  return response;
}

Response EmptyResponse(int status, std::string reason) {
  Response response = Status(status, std::move(reason));
  response.headers.emplace_back("Content-Length", "0");
  return response;
}

void SetBodyView(Response& response, std::string_view bytes) {
  response.body = reinterpret_cast<const unsigned char*>(bytes.data());
  response.bodySize = bytes.size();
  response.headers.emplace_back("Content-Length", std::to_string(bytes.size()));
}

// The last position in the header is inclusive, hence the - 1: first 0 and length 500 of 1234
// bytes give "bytes 0-499/1234". The length must be at least 1.
std::string ContentRange(const ByteRange& range, size_t size) {
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.first + range.length - 1) +
         "/" + std::to_string(size);
}

// Each part carries the file's content type and its own range, and a delimiter with "--" after it
// closes the body. The slices are copied because part headers stand between them, so no single
// view of the file could serve as the body.
std::string MultipartBody(const std::vector<ByteRange>& ranges, std::string_view bytes,
                          std::string_view contentType) {
  std::string body;
  for (const auto& range : ranges) {
    body.append("--").append(kMultipartBoundary).append("\r\n");
    body.append("Content-Type: ").append(contentType).append("\r\n");
    body.append("Content-Range: ").append(ContentRange(range, bytes.size())).append("\r\n\r\n");
    body.append(bytes.substr(range.first, range.length)).append("\r\n");
  }
  body.append("--").append(kMultipartBoundary).append("--\r\n");
  return body;
}

// The Range header, unless If-Range names another version.
RangeRequest RangeOf(const Request& request, std::string_view etag, size_t size) {
  const auto range = HeaderValue(request, "Range");
  if (!range) return {};
  const auto ifRange = HeaderValue(request, "If-Range");
  // A client that joined a part of this version to bytes it holds of another would end up with a
  // mixed file, so on a mismatch the Range header is ignored.
  if (ifRange && !EntityTagListMatches(*ifRange, etag, true)) return {};
  return ReadRange(*range, size);
}

}  // namespace

PageServer::PageServer(std::span<const PageFile> files, std::string messagingScript,
                       std::string runtimeScript)
    : root_(FindRoot(files)),
      messagingScriptText_(std::move(messagingScript)),
      runtimeScriptText_(std::move(runtimeScript)) {
  // The "/" at the end keeps a sibling such as "frontend/dist2/a.js" from counting as below
  // "frontend/dist".
  const std::string prefix = root_.empty() ? std::string() : root_ + "/";
  // The root is a directory even when no file lies in a subdirectory; without this entry "/" would
  // get 404 instead of the index.
  directories_.insert("");
  for (const auto& file : files) {
    if (!file.path.starts_with(prefix)) continue;
    const std::string name(file.path.substr(prefix.size()));
    files_[name] = Entry{file.Bytes(), EntityTag(file.Bytes()), ContentTypeFor(name, file.Bytes())};
    // Adds each parent directory of the file: "assets/fonts/a.woff" gives "assets" and
    // "assets/fonts". ServeName needs them to tell a directory from an unknown name.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      directories_.insert(name.substr(0, slash));
    }
  }
  // Handle compares the reserved paths before it looks at files_, so a page file of that name
  // could not be reached. Keys have no leading "/", hence substr(1).
  for (const auto reserved : {kMessagingScriptPath, kRuntimeScriptPath}) {
    if (files_.contains(reserved.substr(1))) {
      throw std::invalid_argument("a page file hides the reserved path " + std::string(reserved));
    }
  }
  // The views are taken from the members, not from the constructor's parameters, which have been
  // moved from by now.
  messagingScript_ = Entry{messagingScriptText_, EntityTag(messagingScriptText_), std::string(kJavaScript)};
  runtimeScript_ = Entry{runtimeScriptText_, EntityTag(runtimeScriptText_), std::string(kJavaScript)};
  PrepareIndex();
}

// Runs after files_ is filled and replaces the index entry in place, so "/" and "/index.html" both
// find the new text. Without an index.html there is nothing to insert into, and the other files
// are served as they are.
void PageServer::PrepareIndex() {
  const auto index = files_.find(kIndex);
  if (index == files_.end()) return;
  const std::string scripts = "<script src=\"" + std::string(kMessagingScriptPath) + "\"></script><script src=\"" +
                              std::string(kRuntimeScriptPath) + "\"></script>";
  indexText_ = InsertAtHeadStart(index->second.bytes, scripts);
  // The tag is computed from the rewritten text, so it identifies the bytes that are really sent,
  // not those of the page file.
  index->second = Entry{indexText_, EntityTag(indexText_), "text/html; charset=utf-8"};
}

Response PageServer::Handle(const Request& request) const {
  if (!IsGet(request.method)) {
    Response refused = EmptyResponse(405, "Method Not Allowed");
    refused.headers.emplace_back("Allow", "GET");
    return refused;
  }
  // The scripts are matched on the cleaned name, so "/x/../__bridge/runtime.js" finds the runtime
  // script too. With a final "/" neither script matches, and the name goes through the ordinary
  // lookup.
  CleanPath path = CleanRequestPath(request.path);
  if (!path.finalSlash && "/" + path.name == kMessagingScriptPath) return ServeEntry(request, messagingScript_);
  if (!path.finalSlash && "/" + path.name == kRuntimeScriptPath) return ServeEntry(request, runtimeScript_);
  // An empty name is the root however it was written: "" and "/assets/.." have no final "/" but
  // still get the index.
  return ServeName(request, path.name, path.finalSlash || path.name.empty());
}

Response PageServer::ServeName(const Request& request, const std::string& name, bool finalSlash) const {
  if (const auto file = files_.find(name); file != files_.end()) {
    if (finalSlash) return Refuse(name, "not a directory");
    return ServeEntry(request, file->second);
  }
  if (!directories_.contains(name)) return EmptyResponse(404, "Not Found");
  if (!finalSlash) return Refuse(name, "is a directory");
  // The root's index has no directory before it, so an empty name must not become "/index.html",
  // which is no key in files_.
  const auto index = files_.find(name.empty() ? std::string(kIndex) : name + "/" + std::string(kIndex));
  if (index == files_.end()) return EmptyResponse(404, "Not Found");
  return ServeEntry(request, index->second);
}

// The order of the checks matters: If-Match can refuse the request before If-None-Match may answer
// 304, and a range is read only when both let it through. An unchanged file thus gets 304 even if
// the request also has a Range header.
Response PageServer::ServeEntry(const Request& request, const Entry& entry) const {
  if (const auto ifMatch = HeaderValue(request, "If-Match");
      ifMatch && !EntityTagListMatches(*ifMatch, entry.etag, true)) {
    return EmptyResponse(412, "Precondition Failed");
  }
  if (const auto ifNoneMatch = HeaderValue(request, "If-None-Match");
      ifNoneMatch && EntityTagListMatches(*ifNoneMatch, entry.etag, false)) {
    Response unchanged = Status(304, "Not Modified");
    unchanged.headers.emplace_back("ETag", entry.etag);
    return unchanged;
  }
  const RangeRequest range = RangeOf(request, entry.etag, entry.bytes.size());
  if (range.kind == RangeRequest::Kind::Unsatisfiable) {
    Response refused = EmptyResponse(416, "Range Not Satisfiable");
    // The "*" stands in place of a range, and the size after it tells the client which positions
    // exist.
    refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(entry.bytes.size()));
    return refused;
  }
  Response response = Status(range.kind == RangeRequest::Kind::Partial ? 206 : 200,
                             range.kind == RangeRequest::Kind::Partial ? "Partial Content" : "OK");
  response.headers.emplace_back("ETag", entry.etag);
  response.headers.emplace_back("Accept-Ranges", "bytes");
  if (entry.contentType.starts_with("text/html")) {
    response.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
  }
  if (range.kind == RangeRequest::Kind::Whole) {
    response.headers.emplace_back("Content-Type", entry.contentType);
    SetBodyView(response, entry.bytes);
  } else if (range.ranges.size() == 1) {
    const ByteRange& only = range.ranges.front();
    response.headers.emplace_back("Content-Type", entry.contentType);
    response.headers.emplace_back("Content-Range", ContentRange(only, entry.bytes.size()));
    SetBodyView(response, entry.bytes.substr(only.first, only.length));
  } else {
    // The body is built before its length is taken. The file's own content type moves into the
    // parts, since the response itself is now multipart.
    response.ownedBody = MultipartBody(range.ranges, entry.bytes, entry.contentType);
    response.headers.emplace_back("Content-Type",
                                  "multipart/byteranges; boundary=" + std::string(kMultipartBoundary));
    response.headers.emplace_back("Content-Length", std::to_string(response.ownedBody.size()));
  }
  return response;
}

// Logs the text and sends it as the body with a newline added. For "assets" and "is a directory"
// the body is "/assets: is a directory\n", 24 bytes.
Response PageServer::Refuse(const std::string& name, std::string_view why) const {
  const std::string text = "/" + name + ": " + std::string(why);
  base::tagged_log::Error("page server: " + text);
  Response refused = Status(500, "Internal Server Error");
  refused.ownedBody = text + "\n";
  refused.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  refused.headers.emplace_back("Content-Length", std::to_string(refused.ownedBody.size()));
  return refused;
}

}  // namespace shell::server
