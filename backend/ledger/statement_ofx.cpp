/*
 * Turns the bytes of an OFX or QFX file into accounts with lines, origins and closing balances.
 * ReadOfx finds the body's start tag in the raw bytes, has ReadHeader take the character set from
 * what stands before it, and decodes the rest. Parse builds a tree of elements from that text,
 * with names and values copied and entities already replaced. Collect walks the tree and merges
 * what it finds into the accounts; its counts of FITIDs run on through the whole walk. The first
 * thing that cannot be read ends the work with a refusal for the whole file.
 */
#include "backend/ledger/statement_ofx.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ledger {
namespace {

constexpr std::string_view kWhat = "an OFX statement";
// Counted in bytes, after the slashes and anything behind the name have been cut off.
constexpr size_t kMaxTagName = 64;

base::Status NotOfx(const std::string& why) { return base::Status::Failure("This file is not an OFX statement: " + why); }

// One element: an aggregate with children, or a leaf with a value.
struct Element {
  std::string name;
  std::string value;
  // Held by pointer, so an Element* stays valid while this vector grows. Parse's stack of open
  // elements and its last leaf depend on that.
  std::vector<std::unique_ptr<Element>> children;

  // Looks at direct children and gives the first of that name; a repeated element further on is
  // not seen. Names are compared exactly, case included.
  const Element* Child(std::string_view wanted) const {
    for (const auto& child : children) {
      if (child->name == wanted) return child.get();
    }
    return nullptr;
  }
  // A missing child and an empty one both give an empty view, so callers need no null check. The
  // view points into the tree and must not outlive it.
  std::string_view Value(std::string_view wanted) const {
    const Element* child = Child(wanted);
    return child ? std::string_view(child->value) : std::string_view();
  }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

void AppendCode(std::string& out, uint32_t code) {
  // Zero, surrogates and numbers past the last code point become U+FFFD, so an entity can put
  // neither a NUL nor an invalid sequence into the text.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // For 0xE9: shifted right by six it is 3, which makes 0xC3, and its low six bits, 0x29, make
    // 0xA9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Element text with its entities (&amp; &lt; &gt; &quot; &apos; &nbsp; &#NN; &#xNN;) replaced;
// an ampersand that starts none stays as written, as lenders' SGML often has them bare.
std::string Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t end = text[at] == '&' ? text.find(';', at) : std::string_view::npos;
    // The longest form with a valid code, &#x10FFFF;, has its semicolon 9 bytes after the
    // ampersand. One further away belongs to other text, as in "Food & Drink Stores; Main St".
    if (end == std::string_view::npos || end - at > 10) {
      out += text[at];
      continue;
    }
    const std::string_view entity = text.substr(at + 1, end - at - 1);
    static const std::map<std::string_view, std::string_view> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    if (const auto found = named.find(entity); found != named.end()) {
      out += found->second;
    } else if (entity.size() >= 2 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      uint32_t code = 0;
      // "&#x;" has the two characters "#x" and no digit, so it fails here and its ampersand stays
      // as written.
      bool ok = entity.size() > (hex ? 2u : 1u);
      for (size_t i = hex ? 2 : 1; ok && i < entity.size(); ++i) {
        const char c = entity[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // The range is tested on the code before this digit, which keeps the multiplication within
        // 32 bits. A last digit may still carry the number too far: &#x110000; passes this test
        // and AppendCode turns it into U+FFFD.
        ok = digit >= 0 && code <= 0x10FFFF;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit < 0 ? 0 : digit);
      }
      if (!ok) {
        out += text[at];
        continue;
      }
      AppendCode(out, code);
    } else {
      // Just the ampersand is copied, and the loop goes on with the character after it. So in
      // "&x&lt;", where "x&lt" names nothing, the second ampersand is still read as the start of
      // "&lt;".
      out += text[at];
      continue;
    }
    // Moves to the semicolon, which the loop's own step then passes. What was put out is not read
    // again: "&amp;lt;" gives "&lt;" and not "<".
    at = end;
  }
  return out;
}

// The body from <OFX> on, as a tree. In SGML a leaf's end tag is optional: a start tag with
// text after it is a leaf, one followed by another tag an aggregate, closed by its end tag.
// An end tag closes the open elements up to the one it names.
base::StatusOr<std::unique_ptr<Element>> Parse(std::string_view text) {
  // A nameless element above the file's own. It stays at open[0], so there is a parent for the
  // first tag too.
  auto root = std::make_unique<Element>();
  // The path from the root to the innermost aggregate still open. A new element becomes a child of
  // the last one here; leaves with text are not put on it.
  std::vector<Element*> open = {root.get()};
  Element* lastLeaf = nullptr;  // a leaf whose end tag may follow
  size_t at = 0;
  while (at < text.size()) {
    const size_t lt = text.find('<', at);
    if (lt == std::string_view::npos) {
      if (!Trimmed(text.substr(at)).empty()) return NotOfx("text stands outside any element.");
      break;
    }
    // A leaf's text is taken together with its start tag further down. What stands before a tag
    // here follows an end tag, a comment or the like, where nothing but white space may stand.
    if (!Trimmed(text.substr(at, lt - at)).empty()) return NotOfx("text stands outside any element.");
    // Comments and processing instructions come before the search for '>', as they may hold that
    // character themselves.
    if (text.substr(lt, 4) == "<!--") {
      // Starting after the four opening characters keeps "<!-->" from being closed by its own
      // dashes.
      const size_t end = text.find("-->", lt + 4);
      if (end == std::string_view::npos) return NotOfx("a comment is not closed.");
      at = end + 3;
      continue;
    }
    if (text.substr(lt, 2) == "<?") {
      const size_t end = text.find("?>", lt + 2);
      if (end == std::string_view::npos) return NotOfx("a processing instruction is not closed.");
      at = end + 2;
      continue;
    }
    const size_t gt = text.find('>', lt);
    if (gt == std::string_view::npos) return NotOfx("a tag is not closed.");
    std::string_view tag = text.substr(lt + 1, gt - lt - 1);
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    bool selfClosed = false;
    if (!closing && !tag.empty() && tag.back() == '/') {
      selfClosed = true;
      tag.remove_suffix(1);
    }
    // OFX elements carry no attributes; anything after the name is passed over.
    tag = tag.substr(0, tag.find_first_of(" \t\r\n"));
    if (tag.empty() || tag.size() > kMaxTagName) return NotOfx("a tag has no name or too long a one.");
    for (const char c : tag) {
      const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-' || c == ':';
      if (!allowed) return NotOfx("a tag's name holds other than letters, digits and . _ - :");
    }
    at = gt + 1;
    if (closing) {
      // The end tag of a leaf with text, as in <NAME>Shop</NAME>. The leaf was not put on the
      // stack, so its end tag has to be used up here; the search below would refuse it or close an
      // outer element of the same name.
      if (lastLeaf && lastLeaf->name == tag) {
        lastLeaf = nullptr;
        continue;
      }
      lastLeaf = nullptr;
      // One more than the index of the element to close. Reaching 1 means that only the root is
      // left, so no open element has this name.
      size_t match = open.size();
      while (match > 1 && open[match - 1]->name != tag) --match;
      if (match <= 1) return NotOfx("the end tag </" + QuotedInRefusal(tag) + "> closes nothing.");
      // Aggregates always have end tags: an element closed by its parent's was an empty leaf,
      // and what followed it belongs to the parent.
      for (size_t inner = open.size() - 1; inner >= match; --inner) {
        // In <STMTTRN><MEMO><FITID>7</STMTTRN> the empty MEMO was opened like an aggregate and
        // took FITID as its child. Closing STMTTRN moves FITID up beside MEMO. Going from the
        // innermost outward carries children through several such leaves, and they keep the file's
        // order.
        Element& leaf = *open[inner];
        std::vector<std::unique_ptr<Element>>& siblings = open[inner - 1]->children;
        for (auto& child : leaf.children) siblings.push_back(std::move(child));
        leaf.children.clear();
      }
      // Index match - 1 is the named element itself, so it is closed along with all that was open
      // inside it.
      open.resize(match - 1);
      continue;
    }
    lastLeaf = nullptr;
    auto element = std::make_unique<Element>();
    element->name = std::string(tag);
    // Taken before the move below, which leaves `element` empty; the element itself stays where it
    // is on the heap.
    Element* made = element.get();
    open.back()->children.push_back(std::move(element));
    if (selfClosed) continue;
    const size_t next = text.find('<', at);
    const std::string_view content = Trimmed(text.substr(at, next == std::string_view::npos ? text.npos : next - at));
    if (!content.empty()) {
      made->value = Unescaped(content);
      lastLeaf = made;
      // Goes on at the next tag, so that the text just taken is not met again as text outside any
      // element.
      at = next == std::string_view::npos ? text.size() : next;
      continue;
    }
    // No text: an aggregate, or an empty leaf closed at once (<MEMO></MEMO>).
    if (next != std::string_view::npos && text.substr(next, 2 + tag.size() + 1) == "</" + std::string(tag) + ">") {
      // Steps over "</", the name and ">": 2 + 4 + 1 = 7 bytes for MEMO. The element stays off the
      // stack. An end tag written otherwise, such as "</MEMO >", is matched through the stack
      // instead.
      at = next + 2 + tag.size() + 1;
      continue;
    }
    // The root is counted in `open`, so 32 aggregates may be open at once and the 33rd is refused.
    // This also limits how deep Collect calls itself.
    if (static_cast<int>(open.size()) > kMaxOfxDepth) return NotOfx("its elements are nested too deeply.");
    open.push_back(made);
  }
  return root;
}

// The header before <OFX>: OFX 1's NAME:VALUE lines, or OFX 2's XML declaration and
// processing instruction. Gives the character set and the version ("1" or "2").
struct Header {
  std::string charset;
  std::string version;
};

// The name may also turn up inside other words, so each place is tried until one is followed by an
// equals sign and a quote, with white space allowed between. The value ends at the same kind of
// quote. No match and a missing end quote both give an empty text.
std::string AttributeOf(std::string_view text, std::string_view name) {
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    size_t eq = at + name.size();
    while (eq < text.size() && IsSpace(text[eq])) ++eq;
    if (eq >= text.size() || text[eq] != '=') continue;
    size_t quote = eq + 1;
    while (quote < text.size() && IsSpace(text[quote])) ++quote;
    if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\'')) continue;
    const size_t end = text.find(text[quote], quote + 1);
    if (end == std::string_view::npos) return "";
    return std::string(text.substr(quote + 1, end - quote - 1));
  }
  return "";
}

Header ReadHeader(std::string_view head) {
  Header header;
  if (head.find("<?xml") != std::string_view::npos || head.find("<?OFX") != std::string_view::npos) {
    header.version = "2";
    const size_t xml = head.find("<?xml");
    // Looks no further than the XML declaration, so an "encoding" in a later instruction is not
    // taken. When "?>" is missing, the length is still larger than what remains and substr stops
    // at the end.
    if (xml != std::string_view::npos) header.charset = AttributeOf(head.substr(xml, head.find("?>", xml) - xml), "encoding");
    return header;
  }
  header.version = "1";
  // Kept apart until all lines are read, since a UTF-8 encoding outranks CHARSET whichever of the
  // two comes first. Other encodings leave CHARSET as it was read.
  std::string encoding;
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find('\n', at);
    // The last line may lack its line end; `at` then moves past the end and the loop stops.
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = Trimmed(head.substr(at, end - at));
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view name = Trimmed(line.substr(0, colon));
      const std::string value(Trimmed(line.substr(colon + 1)));
      if (name == "CHARSET") header.charset = value;
      if (name == "ENCODING") encoding = value;
    }
    at = end + 1;
  }
  // OFX 1.6 calls UTF-8 "UNICODE".
  if (encoding == "UTF-8" || encoding == "UTF8" || encoding == "UNICODE") header.charset = "UTF-8";
  return header;
}

// Reads the first eight characters as YYYYMMDD and ignores a time and zone after them, so the day
// is the one written and is not shifted. "20240305120000[-5:EST]" gives 2024, 3 and 5, which
// CalendarDate then judges.
std::optional<base::Date> OfxDate(std::string_view text) {
  text = Trimmed(text);
  // The widths 4, 2 and 2 add up to 8, so this check keeps the reads below inside the text.
  if (text.size() < 8) return std::nullopt;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < widths[part]; ++i, ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      parts[part] = parts[part] * 10 + (text[at] - '0');
    }
  }
  return CalendarDate(parts[0], parts[1], parts[2]);
}

// An id of four characters or fewer is given whole, an empty one as an empty text.
std::string LastFour(std::string_view id) {
  // Whole characters: an id is mostly digits, but it is text.
  size_t at = id.size();
  for (int count = 0; count < 4 && at > 0; ++count) {
    // One byte back, then over UTF-8 continuation bytes (10xxxxxx), so the cut falls on the first
    // byte of a character.
    --at;
    while (at > 0 && (static_cast<unsigned char>(id[at]) & 0xC0) == 0x80) --at;
  }
  return std::string(id.substr(at));
}

// Gathers every statement response of the tree into `accounts`, one account per account id.
base::Status Collect(const Element& element, std::vector<StatementAccount>& accounts, bool& foundList,
                     std::map<std::string, std::map<std::string, int>>& fitids) {
  // An element that is none of these three is searched at any depth. The walk does not go looking
  // for further responses inside one it has found.
  const bool card = element.name == "CCSTMTRS";
  const bool bank = element.name == "STMTRS";
  const bool loan = element.name == "LOANSTMTRS";
  if (!card && !bank && !loan) {
    for (const auto& child : element.children) {
      if (base::Status status = Collect(*child, accounts, foundList, fitids); !status.ok()) return status;
    }
    return base::Status::Ok();
  }
  const Element* from = element.Child(card ? "CCACCTFROM" : bank ? "BANKACCTFROM" : "LOANACCTFROM");
  // A response that does not name its account gets an empty id, and such responses of the same
  // type share one account.
  const std::string id = from ? KeptText(from->Value("ACCTID")) : "";
  std::string type = card ? "card" : loan ? "loan" : "bank";
  if (bank && from && Trimmed(from->Value("ACCTTYPE")) == "CREDITLINE") type = "credit line";
  StatementAccount* account = nullptr;
  for (StatementAccount& existing : accounts) {
    // Both must agree, so a card and a bank account with the same number stay apart, while several
    // responses for one account add to the same lines.
    if (existing.id == id && existing.type == type) account = &existing;
  }
  if (!account) {
    accounts.push_back(StatementAccount{id, LastFour(id), type, {}, std::nullopt, std::nullopt});
    // Points into the vector. Nothing more is added to `accounts` in this call, so the pointer
    // holds to its end.
    account = &accounts.back();
  }
  const Element* list = element.Child(loan ? "LOANTRANLIST" : "BANKTRANLIST");
  // An empty list counts too: a period without transactions is a valid statement, but ReadOfx
  // refuses a file in which no list turned up.
  if (list) foundList = true;
  // Lines without a FITID wait here until the list is read, as their origins are made together.
  // They come after the list's other lines in the account.
  std::vector<StatementLine> byContent;
  if (list) {
    for (const auto& child : list->children) {
      if (child->name != "STMTTRN" && child->name != "LOANSTMTTRN") continue;
      const Element& trn = *child;
      const std::optional<base::Date> date = OfxDate(trn.Value("DTPOSTED"));
      if (!date) {
        return NotOfx("a transaction's DTPOSTED \"" + QuotedInRefusal(trn.Value("DTPOSTED")) + "\" is not a date.");
      }
      std::string_view amountText = Trimmed(trn.Value("TRNAMT"));
      // OFX allows a comma for the decimal point.
      const std::optional<base::Cents> amount =
          amountText.find(',') != std::string_view::npos ? ExactCents(amountText, ',') : ExactCents(amountText, '.');
      if (!amount) {
        return NotOfx("the amount \"" + QuotedInRefusal(amountText) + "\" of the transaction of " + base::LongDateText(*date) +
                      " is not an amount to the cent.");
      }
      StatementLine line;
      line.date = *date;
      line.amount = *amount;
      line.type = KeptText(trn.name == "LOANSTMTTRN" ? trn.Value("LOANTRNTYPE") : trn.Value("TRNTYPE"));
      line.name = KeptText(trn.Value("NAME"));
      if (line.name.empty()) {
        // A transaction may describe the other party in a PAYEE aggregate in place of a plain
        // NAME.
        if (const Element* payee = trn.Child("PAYEE")) line.name = KeptText(payee->Value("NAME"));
      }
      line.memo = KeptText(trn.Value("MEMO"));
      line.kind = KindOf(line.type, line.name, line.memo, line.amount);
      const std::string fitid = KeptText(trn.Value("FITID"));
      if (fitid.empty()) {
        byContent.push_back(std::move(line));
        continue;
      }
      // A FITID met again in the same file is a line of its own: numbered from the second.
      const int seen = ++fitids[id][fitid];
      line.origin = "OFX|" + id + "|" + fitid + (seen > 1 ? "|" + std::to_string(seen) : "");
      account->lines.push_back(std::move(line));
    }
  }
  if (!byContent.empty()) {
    // A separate account, so that SetOriginsByContent sees just the lines without a FITID.
    StatementAccount withoutIds{id, "", type, std::move(byContent), std::nullopt, std::nullopt};
    SetOriginsByContent(withoutIds);
    for (StatementLine& line : withoutIds.lines) {
      // The account id goes in front, so equal lines of two accounts with different ids do not
      // share an origin.
      line.origin = "OFX|" + id + "|" + line.origin;
      account->lines.push_back(std::move(line));
    }
  }
  const Element* balance = element.Child("LEDGERBAL");
  // Without a LEDGERBAL the same two fields are looked for directly in the response.
  std::string_view amountText = balance ? balance->Value("BALAMT") : element.Value("BALAMT");
  std::string_view dateText = balance ? balance->Value("DTASOF") : element.Value("DTASOF");
  // A missing or blank balance is passed over, but one that is given must have a readable amount
  // and date.
  if (!Trimmed(amountText).empty()) {
    amountText = Trimmed(amountText);
    const std::optional<base::Cents> closing =
        amountText.find(',') != std::string_view::npos ? ExactCents(amountText, ',') : ExactCents(amountText, '.');
    const std::optional<base::Date> on = OfxDate(dateText);
    if (!closing) return NotOfx("the balance \"" + QuotedInRefusal(amountText) + "\" is not an amount to the cent.");
    if (!on) return NotOfx("the balance's date \"" + QuotedInRefusal(dateText) + "\" is not a date.");
    // Of several responses for one account the latest balance is kept, and on equal dates the one
    // further on in the file.
    if (!account->closingDate || *on >= *account->closingDate) {
      account->closingBalance = closing;
      account->closingDate = on;
    }
  }
  return base::Status::Ok();
}

}  // namespace

base::StatusOr<Statement> ReadOfx(std::string_view bytes) {
  if (base::Status status = CheckStatementFile(bytes, kWhat); !status.ok()) return status;
  // The header is ASCII in both versions; the body's start tag is found in the raw bytes.
  size_t body = std::string_view::npos;
  for (size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    // Five bytes are compared, closing bracket or space included, so a longer name such as
    // "<OFXHEADER" is not taken for the body.
    if (bytes.size() - at >= 5 && (bytes.substr(at, 5) == "<OFX>" || bytes.substr(at, 5) == "<OFX " ||
                                   bytes.substr(at, 5) == "<ofx>")) {
      body = at;
      break;
    }
  }
  if (body == std::string_view::npos) return NotOfx("it has no <OFX> element.");
  const Header header = ReadHeader(bytes.substr(0, body));
  // A file with nothing but white space or a byte order mark before <OFX> is accepted as version
  // 1; any other text there must hold OFXHEADER.
  if (header.version == "1" && bytes.substr(0, body).find("OFXHEADER") == std::string_view::npos &&
      bytes.substr(0, body).find_first_not_of(" \t\r\n\xEF\xBB\xBF") != std::string_view::npos) {
    return NotOfx("its header is not an OFX header.");
  }
  // Decoding comes before parsing, so the numbers in entities are added to text that is already
  // UTF-8.
  const std::string text = DecodedText(bytes.substr(body), header.charset);
  base::StatusOr<std::unique_ptr<Element>> tree = Parse(text);
  if (!tree.ok()) return tree.status();
  Statement statement;
  statement.format = "OFX " + header.version;
  bool foundList = false;
  std::map<std::string, std::map<std::string, int>> fitids;
  if (base::Status status = Collect(*tree.value(), statement.accounts, foundList, fitids); !status.ok()) return status;
  if (!foundList) return NotOfx("no transaction list was found.");
  return statement;
}

}  // namespace ledger
