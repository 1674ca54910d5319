#pragma once

#include <string>
#include <string_view>

namespace shell::server {

// Where an HTML parser puts the first child of the head element: the byte offset in
// `document` right after the <head> start tag, or, when the head is implied, right before
// the first token that implies it. Only the tokens that may come before the head are read
// (byte order mark, white space, comments, doctype, <html>), with their quoting rules, so a
// "<head>" inside a comment or an attribute value is not taken for the element.
size_t HeadContentStart(std::string_view document);

// `document` with `markup` inserted at HeadContentStart.
std::string InsertAtHeadStart(std::string_view document, std::string_view markup);

}  // namespace shell::server
