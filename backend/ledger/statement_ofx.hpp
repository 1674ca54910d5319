#pragma once

#include <string_view>

#include "backend/ledger/statement.hpp"
#include "base/status.hpp"

namespace ledger {

// The deepest nesting of elements an OFX file may have; real statements need about ten.
inline constexpr int kMaxOfxDepth = 32;

// Reads an OFX or QFX statement: OFX 1 (SGML: a header of NAME:VALUE lines, leaf elements
// without end tags) or OFX 2 (XML), text decoded by the header's CHARSET or the XML
// declaration's encoding. Every card (CCSTMTRS), bank or line-of-credit (STMTRS) and loan
// (LOANSTMTRS) statement in it gives an account, with its lines (STMTTRN, LOANSTMTTRN) and
// closing balance (LEDGERBAL). Elements it does not know, Intuit's among them, are passed
// over. A file that is not such a statement is refused with a text saying why.
base::StatusOr<Statement> ReadOfx(std::string_view bytes);

}  // namespace ledger
