#include "shell/server/head_insertion.hpp"

#include "base/ascii.hpp"

namespace shell::server {
namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// What a token before the head does to the head.
enum class Effect { Skip, OpensHead, ImpliesHead };

struct Token {
  Effect effect;
  size_t end;  // offset just past the token
};

constexpr size_t kNotFound = std::string_view::npos;

size_t PastOrEnd(std::string_view text, size_t found, size_t length) {
  return found == kNotFound ? text.size() : found + length;
}

// "<!--" at `pos`. The comment ends at "-->" (or "--!>"); "<!-->" and "<!--->" are empty.
size_t CommentEnd(std::string_view text, size_t pos) {
  const size_t body = pos + 4;
  if (text.substr(body, 1) == ">") return body + 1;
  if (text.substr(body, 2) == "->") return body + 2;
  const size_t close = text.find("--", body);
  for (size_t at = close; at != kNotFound; at = text.find("--", at + 1)) {
    if (text.substr(at + 2, 1) == ">") return at + 3;
    if (text.substr(at + 2, 2) == "!>") return at + 4;
  }
  return text.size();
}

// The states of a tag's attribute list, as an HTML tokenizer walks it.
enum class InTag { BeforeName, Name, AfterName, BeforeValue, Quoted, Unquoted };

InTag NextInTag(InTag state, char c, char& quote) {
  const bool space = IsHtmlSpace(c);
  switch (state) {
    case InTag::BeforeName:
      return space || c == '/' ? InTag::BeforeName : InTag::Name;  // "=" may start a name
    case InTag::Name:
      if (space) return InTag::AfterName;
      if (c == '/') return InTag::BeforeName;
      return c == '=' ? InTag::BeforeValue : InTag::Name;
    case InTag::AfterName:
      if (space) return InTag::AfterName;
      if (c == '/') return InTag::BeforeName;
      return c == '=' ? InTag::BeforeValue : InTag::Name;
    case InTag::BeforeValue:
      if (space) return InTag::BeforeValue;
      if (c == '"' || c == '\'') {
        quote = c;
        return InTag::Quoted;
      }
      return InTag::Unquoted;
    case InTag::Quoted:
      return c == quote ? InTag::BeforeName : InTag::Quoted;
    case InTag::Unquoted:
      return space ? InTag::BeforeName : InTag::Unquoted;
  }
  return state;
}

// `pos` is on the tag name. Returns the offset past the ">" that
// ends the tag (a quoted attribute value may hold ">"), or kNotFound when the document ends
// inside the tag.
size_t TagEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && !IsHtmlSpace(text[pos]) && text[pos] != '/' && text[pos] != '>') ++pos;
  InTag state = InTag::BeforeName;
  char quote = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '>' && state != InTag::Quoted) return pos + 1;
    state = NextInTag(state, text[pos], quote);
  }
  return kNotFound;
}

std::string TagName(std::string_view text, size_t pos) {
  std::string name;
  while (pos < text.size() && !IsHtmlSpace(text[pos]) && text[pos] != '/' && text[pos] != '>') {
    name += base::LowerAscii(text[pos++]);
  }
  return name;
}

Token StartTag(std::string_view text, size_t pos) {
  const std::string name = TagName(text, pos + 1);
  const size_t end = TagEnd(text, pos + 1);
  if (end == kNotFound) return {Effect::ImpliesHead, pos};  // a tag cut off by the end is dropped
  if (name == "head") return {Effect::OpensHead, end};
  if (name == "html") return {Effect::Skip, end};
  return {Effect::ImpliesHead, end};
}

Token EndTag(std::string_view text, size_t pos) {
  if (!IsAsciiLetter(text[pos + 2])) {  // "</>" is dropped, "</ ..." a bogus comment
    return {Effect::Skip, PastOrEnd(text, text.find('>', pos + 2), 1)};
  }
  const std::string name = TagName(text, pos + 2);
  const size_t end = TagEnd(text, pos + 2);
  if (end == kNotFound) return {Effect::ImpliesHead, pos};
  const bool implies = name == "head" || name == "body" || name == "html" || name == "br";
  return {implies ? Effect::ImpliesHead : Effect::Skip, end};
}

// The token at `pos`, which is not white space.
Token NextToken(std::string_view text, size_t pos) {
  if (text[pos] != '<' || pos + 1 == text.size()) return {Effect::ImpliesHead, pos};
  const char next = text[pos + 1];
  if (text.substr(pos, 4) == "<!--") return {Effect::Skip, CommentEnd(text, pos)};
  if (next == '!' || next == '?') return {Effect::Skip, PastOrEnd(text, text.find('>', pos + 2), 1)};
  if (next == '/') return pos + 2 == text.size() ? Token{Effect::ImpliesHead, pos} : EndTag(text, pos);
  if (IsAsciiLetter(next)) return StartTag(text, pos);
  return {Effect::ImpliesHead, pos};  // a "<" that is text
}

}  // namespace

size_t HeadContentStart(std::string_view document) {
  size_t pos = document.starts_with("\xef\xbb\xbf") ? 3 : 0;
  while (true) {
    while (pos < document.size() && IsHtmlSpace(document[pos])) ++pos;
    if (pos == document.size()) return pos;
    const Token token = NextToken(document, pos);
    if (token.effect == Effect::OpensHead) return token.end;
    if (token.effect == Effect::ImpliesHead) return pos;
    pos = token.end;
  }
}

std::string InsertAtHeadStart(std::string_view document, std::string_view markup) {
  const size_t at = HeadContentStart(document);
  std::string out;
  out.reserve(document.size() + markup.size());
  out.append(document.substr(0, at)).append(markup).append(document.substr(at));
  return out;
}

}  // namespace shell::server
