// The statement readers on files shaped as lenders export them, each worked by hand, and on
// the files they must refuse.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/ledger/statement.hpp"
#include "backend/ledger/statement_csv.hpp"
#include "backend/ledger/statement_ofx.hpp"
#include "backend/ledger/statement_qif.hpp"
#include "tests/ledger/statement_files.hpp"

namespace {

using ledger::DateOrder;
using ledger::LineKind;
using ledger::Statement;
using ledger::StatementLine;

// A line as the tests write it: what the reader must have found.
struct Expected {
  // Written as base::DateText prints it, year first, such as "2026-12-31", whatever form the file
  // used.
  std::string date;
  // Written as base::CentsText prints it: a minus sign for money owed, a decimal point, two
  // decimals and no grouping, such as "-1234.56".
  std::string amount;
  // The type the file itself gives the line, such as "DEBIT" or "Sale"; empty where the file gives
  // none, as in the QIF tests.
  std::string type;
  std::string name;
  std::string memo;
  // The kind the reader worked out from type, name, memo and the amount's sign, not something
  // copied from the file.
  LineKind kind;
  // The key that tells one line from another. With an OFX id it is "OFX|account|id"; without one
  // it ends in date, amount, name and a number that counts equal lines from 1.
  std::string origin;
};

// Compares line by line and field by field, in file order. The field checks are EXPECTs, so one
// wrong line still shows the other differences.
void ExpectLines(const std::vector<StatementLine>& lines, const std::vector<Expected>& expected) {
  // Must stay an ASSERT and come first: the loop indexes both vectors with one counter, so unequal
  // sizes would run past the end of the shorter. It leaves this helper, not the test that called
  // it.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Counts from 1, so a failure names the line as a person would count it in the list.
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(base::DateText(lines[i].date), expected[i].date);
    EXPECT_EQ(base::CentsText(lines[i].amount), expected[i].amount);
    EXPECT_EQ(lines[i].type, expected[i].type);
    EXPECT_EQ(lines[i].name, expected[i].name);
    EXPECT_EQ(lines[i].memo, expected[i].memo);
    // Compared by name so that a failure prints "Fee" against "Payment" rather than raw enum
    // values; STREQ compares the characters, not the pointers.
    EXPECT_STREQ(ledger::LineKindName(lines[i].kind), ledger::LineKindName(expected[i].kind));
    EXPECT_EQ(lines[i].origin, expected[i].origin);
  }
}

// Unwraps a read that should succeed. A refusal is recorded with its message and an empty
// Statement is returned, so the calling test keeps running; that is why several tests ASSERT the
// number of accounts before they take the first.
Statement Read(const base::StatusOr<Statement>& read) {
  EXPECT_TRUE(read.ok()) << read.status().message();
  return read.ok() ? read.value() : Statement{};
}

// The counterpart of Read for files that must be refused. If the file was read after all, "<read>"
// comes back, so the caller's comparison with the expected message fails visibly as well.
std::string Refusal(const base::StatusOr<Statement>& read) {
  EXPECT_FALSE(read.ok());
  return read.ok() ? "<read>" : read.status().message();
}

TEST(OfxReader, ReadsAnSgmlCardStatementInWindows1252) {
  const Statement statement = Read(ledger::ReadOfx(statement_files::CardOfx1252()));
  // The SGML form is reported as "OFX 1"; the XML form in the next test is "OFX 2".
  EXPECT_EQ(statement.format, "OFX 1");
  ASSERT_EQ(statement.accounts.size(), 1u);
  const ledger::StatementAccount& account = statement.accounts[0];
  EXPECT_EQ(account.id, "4111222233334444");
  EXPECT_EQ(account.lastFour, "4444");
  EXPECT_EQ(account.type, "card");
  // Both are optional, so this check has to come before they are dereferenced below.
  ASSERT_TRUE(account.closingBalance && account.closingDate);
  EXPECT_EQ(base::CentsText(*account.closingBalance), "-1523.47");
  EXPECT_EQ(base::DateText(*account.closingDate), "2026-12-31");  // LEDGERBAL, not AVAILBAL
  // The account id is part of each key, so equal transaction ids in two accounts do not collide.
  const std::string id = "OFX|4111222233334444|";
  // The first line was posted at 19:00 Pacific time, already the next day in UTC: its date is
  // the one written. The fee is named "LATE PAYMENT": its type decides.
  ExpectLines(account.lines,
              {{"2026-11-30", "-45.00", "DEBIT", "CAF\u00c9 M\u00dcNCHEN", "Fr\u00fchst\u00fcck \u20ac 41,20",
                LineKind::Purchase, id + "2026113001"},
               {"2026-12-05", "250.00", "CREDIT", "PAYMENT - THANK YOU", "", LineKind::Payment, id + "2026120501"},
               {"2026-12-10", "-12.50", "DEBIT", "H&M STORE 0042", "", LineKind::Purchase, id + "2026121001"},
               {"2026-12-15", "19.99", "CREDIT", "H&M STORE 0042 RETURN", "", LineKind::Refund, id + "2026121501"},
               {"2026-12-20", "-35.00", "FEE", "LATE PAYMENT", "", LineKind::Fee, id + "2026122001"},
               {"2026-12-31", "-23.47", "INT", "INTEREST CHARGE ON PURCHASES", "", LineKind::Interest,
                id + "2026123101"}});
}

TEST(OfxReader, ReadsAnXmlLineOfCreditWithIntuitTags) {
  const Statement statement = Read(ledger::ReadOfx(statement_files::CreditLineQfx()));
  EXPECT_EQ(statement.format, "OFX 2");
  ASSERT_EQ(statement.accounts.size(), 1u);
  const ledger::StatementAccount& account = statement.accounts[0];
  EXPECT_EQ(account.id, "LOC-00987");
  // The last four characters of the id "LOC-00987", taken after its letters and dash are counted
  // like any other character.
  EXPECT_EQ(account.lastFour, "0987");
  // A line of credit has a type of its own, apart from "card" and "loan".
  EXPECT_EQ(account.type, "credit line");
  ASSERT_TRUE(account.closingBalance && account.closingDate);
  EXPECT_EQ(base::CentsText(*account.closingBalance), "-2313.31");
  EXPECT_EQ(base::DateText(*account.closingDate), "2026-12-31");
  const std::string id = "OFX|LOC-00987|";
  // The advance is dated in Tokyo time, the payment's name is in its PAYEE, the memo's
  // entities are decoded.
  ExpectLines(account.lines,
              {{"2026-12-02", "-500.00", "XFER", "ADVANCE TO CHECKING", "", LineKind::Purchase, id + "LOC-20261202-1"},
               {"2026-12-15", "200.00", "PAYMENT", "ONLINE PAYMENT", "", LineKind::Payment, id + "LOC-20261215-1"},
               {"2026-12-28", "-5.00", "SRVCHG", "MONTHLY SERVICE", "Barnes & Noble \u2013 n\u00e9e", LineKind::Fee,
                id + "LOC-20261228-1"},
               {"2026-12-31", "-8.31", "INT", "INTEREST", "", LineKind::Interest, id + "LOC-20261231-1"}});
}

// Two statements of different kinds in one file must become two accounts in file order, each with
// its own lines and balance.
TEST(OfxReader, ReadsLoanStatementsAndSeveralAccountsOfOneFile) {
  // Written by hand to hold several oddities: the account id sits in an ACCTID after a LOANACCTID
  // with text of its own, the loan's balance stands directly in LOANSTMTRS with no LEDGERBAL
  // around it, and the card list has a repeated id and a missing one. It also writes "-1,05" and
  // "-2.00" in one list, and both are read, so an OFX amount's decimal sign is not settled for the
  // whole file as in QIF and CSV.
  const std::string file =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:103\r\nCHARSET:NONE\r\nENCODING:UTF-8\r\n\r\n"
      "<OFX><LOANMSGSRSV1><LOANSTMTTRNRS><LOANSTMTRS><CURDEF>USD"
      "<LOANACCTFROM><LOANACCTID>x<ACCTID>CAR-771203<LOANACCTTYPE>AUTO</LOANACCTFROM>"
      "<LOANTRANLIST><DTSTART>20261201<DTEND>20261231"
      "<LOANSTMTTRN><LOANTRNTYPE>PAYMENT<DTPOSTED>20261201<TRNAMT>350.00<FITID>P1<NAME>Payment</LOANSTMTTRN>"
      "<LOANSTMTTRN><LOANTRNTYPE>INT<DTPOSTED>20261231<TRNAMT>-61.22<FITID>I1<NAME>Zinsen \u00fcber</LOANSTMTTRN>"
      "</LOANTRANLIST><BALAMT>-9412.78<DTASOF>20261231</LOANSTMTRS></LOANSTMTTRNRS></LOANMSGSRSV1>"
      "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CCACCTFROM><ACCTID>5500</CCACCTFROM>"
      "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261203<TRNAMT>-1,05<FITID>A<NAME>Kiosk</STMTTRN>"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261203<TRNAMT>-1,05<FITID>A<NAME>Kiosk</STMTTRN>"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261204<TRNAMT>-2.00<NAME>No id</STMTTRN>"
      "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>";
  const Statement statement = Read(ledger::ReadOfx(file));
  // An ASSERT, since both accounts are indexed below.
  ASSERT_EQ(statement.accounts.size(), 2u);
  const ledger::StatementAccount& loan = statement.accounts[0];
  EXPECT_EQ(loan.id, "CAR-771203");
  EXPECT_EQ(loan.type, "loan");
  // Found from the bare BALAMT, with no LEDGERBAL element to mark it.
  ASSERT_TRUE(loan.closingBalance);
  EXPECT_EQ(base::CentsText(*loan.closingBalance), "-9412.78");
  ExpectLines(loan.lines, {{"2026-12-01", "350.00", "PAYMENT", "Payment", "", LineKind::Payment, "OFX|CAR-771203|P1"},
                           {"2026-12-31", "-61.22", "INT", "Zinsen \u00fcber", "", LineKind::Interest,
                            "OFX|CAR-771203|I1"}});
  // A FITID met twice is two lines; a line without one is known by its content.
  const ledger::StatementAccount& card = statement.accounts[1];
  // An id of exactly four characters is its own last four.
  EXPECT_EQ(card.lastFour, "5500");
  // The card statement carries no balance. The loan's balance, read just before it, must not be
  // carried over.
  EXPECT_FALSE(card.closingBalance);
  ExpectLines(card.lines, {{"2026-12-03", "-1.05", "DEBIT", "Kiosk", "", LineKind::Purchase, "OFX|5500|A"},
                           {"2026-12-03", "-1.05", "DEBIT", "Kiosk", "", LineKind::Purchase, "OFX|5500|A|2"},
                           {"2026-12-04", "-2.00", "DEBIT", "No id", "", LineKind::Purchase,
                            "OFX|5500|2026-12-04|-2.00|No id|1"}});
}

// In SGML a leaf may stand without an end tag, so an empty one looks the same as an element that
// opens a group. Taken for a group, MEMO would swallow the date, amount, id and name that follow,
// and the transaction would lack them.
TEST(OfxReader, ReadsEmptyLeavesOfSgmlThatHaveNoEndTag) {
  // The empty MEMO has no end tag: what follows it is still the transaction's.
  const std::string file =
      "OFXHEADER:100\r\n\r\n<OFX><CCSTMTRS><CCACCTFROM><ACCTID>77</CCACCTFROM><BANKTRANLIST>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<MEMO>\r\n<DTPOSTED>20261203\r\n<TRNAMT>-9.99\r\n<FITID>F\r\n"
      "<NAME>BOOKS\r\n</STMTTRN>\r\n</BANKTRANLIST></CCSTMTRS></OFX>";
  const Statement statement = Read(ledger::ReadOfx(file));
  ASSERT_EQ(statement.accounts.size(), 1u);
  ExpectLines(statement.accounts[0].lines,
              {{"2026-12-03", "-9.99", "DEBIT", "BOOKS", "", LineKind::Purchase, "OFX|77|F"}});
}

TEST(OfxReader, RefusesWhatIsNotAStatementWithAShortText) {
  // The shortest header these cases need; the blank line ends it. Rows that start with it get past
  // the header check and fail on what comes after.
  const std::string head = "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n";
  // Grows to 41 open elements, OFX and forty nested inside it, which is past the depth the reader
  // accepts.
  std::string deep = head + "<OFX>";
  for (int i = 0; i < 40; ++i) deep += "<A>";
  // Each row should break one rule, so that its message can come from one check. The PNG row gives
  // its length, 16, because a string built from the bare literal would stop at the first NUL after
  // 8 bytes. The row of newlines holds a little over 500000 bytes, far below the size limit, so it
  // is the line limit that refuses it. "20260231" has the right form but names 31 February, and
  // "-1.005" is refused rather than rounded.
  const struct {
    std::string file;
    // The whole message, compared exactly: a change of wording in the reader has to be made here
    // too.
    std::string text;
  } cases[] = {
      {"", "This file is not an OFX statement: it is empty."},
      {" \r\n\r\n", "This file is not an OFX statement: it is empty."},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "This file is not an OFX statement: it holds binary data."},
      {"Date,Amount\n12/01/2026,5.00\n", "This file is not an OFX statement: it has no <OFX> element."},
      {head + "<OFX><SIGNONMSGSRSV1><SONRS><CODE>0</SONRS></SIGNONMSGSRSV1></OFX>",
       "This file is not an OFX statement: no transaction list was found."},
      {"Dear customer,\n<OFX><BANKTRANLIST></BANKTRANLIST></OFX>",
       "This file is not an OFX statement: its header is not an OFX header."},
      {head + "<OFX><CCSTMTRS></BANKTRANLIST></OFX>",
       "This file is not an OFX statement: the end tag </BANKTRANLIST> closes nothing."},
      {head + "<OFX><CCSTMTRS><BANKTRANLIST", "This file is not an OFX statement: a tag is not closed."},
      {head + "<OFX><CC$STMTRS>", "This file is not an OFX statement: a tag's name holds other than letters, digits and . _ - :"},
      {deep, "This file is not an OFX statement: its elements are nested too deeply."},
      {head + "<OFX><CCSTMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>2026-12-01<TRNAMT>1.00</STMTTRN>"
              "</BANKTRANLIST></CCSTMTRS></OFX>",
       "This file is not an OFX statement: a transaction's DTPOSTED \"2026-12-01\" is not a date."},
      {head + "<OFX><CCSTMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20260231<TRNAMT>1.00</STMTTRN>"
              "</BANKTRANLIST></CCSTMTRS></OFX>",
       "This file is not an OFX statement: a transaction's DTPOSTED \"20260231\" is not a date."},
      {head + "<OFX><CCSTMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20261201<TRNAMT>-1.005</STMTTRN>"
              "</BANKTRANLIST></CCSTMTRS></OFX>",
       "This file is not an OFX statement: the amount \"-1.005\" of the transaction of 1 December 2026 is not an amount "
       "to the cent."},
      {head + "<OFX><CCSTMTRS><BANKTRANLIST></BANKTRANLIST><LEDGERBAL><BALAMT>12<DTASOF>soon</LEDGERBAL>"
              "</CCSTMTRS></OFX>",
       "This file is not an OFX statement: the balance's date \"soon\" is not a date."},
      {std::string(ledger::kMaxStatementBytes + 1, ' ') + "x",
       "This file is too large for a statement: at most 10 MB can be read."},
      {head + std::string(ledger::kMaxStatementLines + 1, '\n') + "<OFX>",
       "This file has too many lines for a statement: at most 500000 can be read."},
  };
  for (const auto& [file, text] : cases) {
    // Cut to 80 characters because one of the files is larger than 10 MB, and a failure would
    // print all of it.
    SCOPED_TRACE(file.substr(0, 80));
    EXPECT_EQ(Refusal(ledger::ReadOfx(file)), text);
  }
}

// Apart from its size the file is a well-formed statement, so nothing but the limit can be the
// reason for refusing it.
TEST(OfxReader, RefusesAFileOfTwentyMegabytes) {
  // A real statement's start, padded with transactions to 20 MB.
  std::string file(statement_files::CardOfx1252());
  // The id X repeats in each copy. That is no ground for refusal, since repeated ids are read as
  // separate lines.
  const std::string line = "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261203<TRNAMT>-1.00<FITID>X<NAME>N</STMTTRN>\r\n";
  // Just before the end tag, so that the padding becomes part of the transaction list. If the
  // fixture had no such tag, find would give npos and the insert below would throw.
  const size_t at = file.find("</BANKTRANLIST>");
  std::string padding;
  while (padding.size() < 20'000'000) padding += line;
  file.insert(at, padding);
  EXPECT_EQ(Refusal(ledger::ReadOfx(file)), "This file is too large for a statement: at most 10 MB can be read.");
}

TEST(QifReader, ReadsDayMonthDatesDecidedByTheWholeFile) {
  const Statement statement = Read(ledger::ReadQif(statement_files::CardDayMonthQif()));
  EXPECT_EQ(statement.format, "QIF");
  ASSERT_TRUE(statement.dateOrder);
  // Neither 14 nor 20 can be a month, so the first number must be the day.
  EXPECT_EQ(*statement.dateOrder, DateOrder::DayMonth);  // 14/12 and 20/12 tell
  EXPECT_FALSE(statement.dateOrderAmbiguous);
  ASSERT_EQ(statement.accounts.size(), 1u);
  EXPECT_EQ(statement.accounts[0].type, "card");
  EXPECT_EQ(statement.accounts[0].lastFour, "");
  // 03/12 and 05/12 are read in the order the other dates decided. The two equal coffees are
  // two lines, numbered among equal lines.
  ExpectLines(statement.accounts[0].lines,
              {{"2026-12-03", "-45.00", "", "Tesco Metro", "", LineKind::Purchase, "2026-12-03|-45.00|Tesco Metro|1"},
               {"2026-12-05", "-3.50", "", "Coffee Corner", "", LineKind::Purchase, "2026-12-05|-3.50|Coffee Corner|1"},
               {"2026-12-05", "-3.50", "", "Coffee Corner", "", LineKind::Purchase, "2026-12-05|-3.50|Coffee Corner|2"},
               {"2026-12-14", "-1234.56", "", "John Lewis", "Sofa", LineKind::Purchase,
                "2026-12-14|-1234.56|John Lewis|1"},
               {"2026-12-20", "500.00", "", "Payment received, thank you", "", LineKind::Payment,
                "2026-12-20|500.00|Payment received, thank you|1"}});
}

TEST(QifReader, ReadsMonthDayDatesWithShortYears) {
  // One date is enough to settle the file. The line of 4 December could also be read as 12 April,
  // and it follows the order that 12/14 proves.
  const Statement statement = Read(ledger::ReadQif(statement_files::LoanMonthDayQif()));
  ASSERT_TRUE(statement.dateOrder);
  EXPECT_EQ(*statement.dateOrder, DateOrder::MonthDay);  // 12/14 tells
  EXPECT_FALSE(statement.dateOrderAmbiguous);
  EXPECT_EQ(statement.accounts[0].type, "loan");
  ExpectLines(statement.accounts[0].lines,
              {{"2026-12-04", "-12.34", "", "Interest", "", LineKind::Interest, "2026-12-04|-12.34|Interest|1"},
               {"2026-12-14", "250.00", "", "Payment", "", LineKind::Payment, "2026-12-14|250.00|Payment|1"},
               {"2026-12-31", "-5.00", "", "Late fee", "", LineKind::Fee, "2026-12-31|-5.00|Late fee|1"}});
}

// Covers the three sources of an order: the default, the caller's choice and the dates themselves,
// the last of which wins.
TEST(QifReader, ReportsDatesThatCannotTellTheirOrderAndReadsThemAsChosen) {
  // No number in these dates is above 12, so 01/02 and 03/04 are real days in either order.
  const std::string file = "!Type:Bank\nD01/02/2026\nT-1.00\nPA\n^\nD03/04/2026\nT-2.00\nPB\n^\n";
  const Statement guessed = Read(ledger::ReadQif(file));
  EXPECT_TRUE(guessed.dateOrderAmbiguous);
  ASSERT_TRUE(guessed.dateOrder);
  // Without a choice the reader falls back to month/day, so 03/04/2026 becomes 4 March.
  EXPECT_EQ(*guessed.dateOrder, DateOrder::MonthDay);
  EXPECT_EQ(base::DateText(guessed.accounts[0].lines[1].date), "2026-03-04");
  const Statement chosen = Read(ledger::ReadQif(file, DateOrder::DayMonth));
  // The flag describes the file's dates and not the result, so it stays set even after the caller
  // has chosen.
  EXPECT_TRUE(chosen.dateOrderAmbiguous);
  EXPECT_EQ(*chosen.dateOrder, DateOrder::DayMonth);
  // The same 03/04/2026 is now 3 April.
  EXPECT_EQ(base::DateText(chosen.accounts[0].lines[1].date), "2026-04-03");
  // A choice does not overrule dates that tell.
  EXPECT_EQ(*Read(ledger::ReadQif(statement_files::LoanMonthDayQif(), DateOrder::DayMonth)).dateOrder,
            DateOrder::MonthDay);
}

TEST(QifReader, TakesTheAccountsNameFromAnAccountHeaderAndTypesInAnyCase) {
  const Statement statement =
      Read(ledger::ReadQif("!Option:AutoSwitch\n!Account\nNVisa 9912\nTCCard\n^\n!Type:CCard\nD12/14/2026\nT-3.00\n^\n"));
  // Taken from the N line of the !Account block; in an entry of the list the same letter would not
  // name the account.
  EXPECT_EQ(statement.accounts[0].id, "Visa 9912");
  // The account block has a T line and a closing ^ just as an entry has. They must not be counted
  // as a transaction, so one line remains.
  EXPECT_EQ(statement.accounts[0].lines.size(), 1u);
  // Lower case and the trailing space after "ccard" are both accepted.
  EXPECT_EQ(Read(ledger::ReadQif("!type:ccard \nD12/14/2026\nT-3.00\n^\n")).accounts[0].type, "card");
  // A second account header after a finished list is refused, even with no list of its own behind
  // it. Its entries could not be told apart in one account.
  EXPECT_EQ(Refusal(ledger::ReadQif("!Type:CCard\nD12/14/2026\nT-3.00\n^\n!Account\nNOther\n^\n")),
            "This file is not a QIF statement: it holds more than one account list.");
}

// "1.234" alone may be one thousand two hundred thirty-four or a number with three decimals. Other
// amounts in the same file decide which.
TEST(QifReader, DecidesTheDecimalSeparatorFromTheWholeFile) {
  // "-45,00" has two digits after its comma, so the comma is the decimal sign. The point in
  // "-1.234" then groups thousands, which gives -1234.00.
  const Statement comma = Read(ledger::ReadQif("!Type:CCard\nD14.12.2026\nT-1.234\n^\nD15.12.2026\nT-45,00\n^\n"));
  EXPECT_EQ(base::CentsText(comma.accounts[0].lines[0].amount), "-1234.00");
  EXPECT_EQ(base::CentsText(comma.accounts[0].lines[1].amount), "-45.00");
  // The mirror case: "-45.5" makes the point decimal, so the comma in "-1,234" is grouping. A
  // single decimal digit means tens of cents, hence -45.50.
  const Statement point = Read(ledger::ReadQif("!Type:CCard\nD12/14/2026\nT-1,234\n^\nD12/15/2026\nT-45.5\n^\n"));
  EXPECT_EQ(base::CentsText(point.accounts[0].lines[0].amount), "-1234.00");
  EXPECT_EQ(base::CentsText(point.accounts[0].lines[1].amount), "-45.50");
  // Two digits after the comma in "-1,50" cannot be a group of thousands, and "-45.5" needs a
  // decimal point, so no single reading fits both.
  EXPECT_EQ(Refusal(ledger::ReadQif("!Type:CCard\nD12/14/2026\nT-1,50\n^\nD12/15/2026\nT-45.5\n^\n")),
            "This file is not a QIF statement: its amounts mix a decimal point and a decimal comma.");
}

TEST(QifReader, RefusesWhatIsNotAStatementWithAShortText) {
  const struct {
    std::string file;
    std::string text;
  } cases[] = {
      {"", "This file is not a QIF statement: it is empty."},
      {std::string("!Type:CCard\n\0\0", 14), "This file is not a QIF statement: it holds binary data."},
      {"D01/02/2026\nT-1.00\n^\n", "This file is not a QIF statement: it does not start with a !Type line."},
      {"!Type:Invst\nD01/02/2026\nT-1.00\n^\n",
       "This file is not a QIF statement: its list is of the type \"Invst\", not a card, bank or loan account."},
      {"!Type:CCard\n", "This file is not a QIF statement: it has no entries."},
      {"!Type:CCard\nD01/02/2026\nT-1.00\n", "This file is not a QIF statement: its last entry does not end with ^."},
      {"!Type:CCard\nT-1.00\n^\n", "This file is not a QIF statement: the entry ending on line 3 has no date."},
      {"!Type:CCard\nD01/02/2026\nPA\n^\n", "This file is not a QIF statement: the entry ending on line 4 has no amount."},
      {"!Type:CCard\nDtomorrow\nT-1.00\n^\n",
       "This file is not a QIF statement: the date \"tomorrow\" on line 2 is not a date."},
      {"!Type:CCard\nD02/30/2026\nT-1.00\n^\n",
       "This file is not a QIF statement: the date \"02/30/2026\" on line 2 is not a day of the calendar."},
      {"!Type:CCard\nD01/02/2026\nT-1.001\n^\n",
       "This file is not a QIF statement: the amount \"-1.001\" of the entry of 2 January 2026 is not an amount to the cent."},
      {"!Type:CCard\nD13/01/2026\nT-1.00\n^\nD01/13/2026\nT-1.00\n^\n",
       "The dates in this file mix day/month and month/day order."},
      {"!Type:CCard\nD01/02/2026\nT-1.00\n^\n!Type:Bank\n",
       "This file is not a QIF statement: it holds more than one account list."},
  };
  for (const auto& [file, text] : cases) {
    // These files are short enough to be shown whole.
    SCOPED_TRACE(file);
    EXPECT_EQ(Refusal(ledger::ReadQif(file)), text);
  }
}

// The columns are found by the names in the header, with no help from the caller.
TEST(CsvReader, ReadsOneAmountColumnWithTheColumnsGuessedFromTheHeader) {
  const Statement statement = Read(ledger::ReadCsv(statement_files::CardAmountCsv()));
  EXPECT_EQ(statement.format, "CSV");
  // Set for CSV files; the JSON test below shows it as null for a QIF file.
  ASSERT_TRUE(statement.csv);
  EXPECT_EQ(statement.csv->separator, ',');
  EXPECT_EQ(statement.csv->decimal, '.');
  // Column numbers count from 0, and -1 means that the file has no such column.
  const ledger::CsvColumns& columns = statement.csv->columns;
  EXPECT_EQ(columns.date, 1);  // the posting date, not the transaction date
  EXPECT_EQ(columns.description, 2);
  EXPECT_EQ(columns.memo, 6);
  EXPECT_EQ(columns.type, 4);
  EXPECT_EQ(columns.amount, 5);
  // With a single signed amount column there is nothing left for debit and credit; the next test
  // shows the reverse.
  EXPECT_EQ(columns.debit, -1);
  EXPECT_EQ(columns.credit, -1);
  EXPECT_EQ(*statement.dateOrder, DateOrder::MonthDay);
  EXPECT_FALSE(statement.dateOrderAmbiguous);
  ExpectLines(statement.accounts[0].lines,
              {{"2026-12-02", "-5.75", "Sale", "STARBUCKS #123, SEATTLE", "", LineKind::Purchase,
                "2026-12-02|-5.75|STARBUCKS #123, SEATTLE|1"},
               {"2026-12-14", "200.00", "Payment", "ONLINE PAYMENT", "", LineKind::Payment,
                "2026-12-14|200.00|ONLINE PAYMENT|1"},
               {"2026-12-20", "-29.00", "Fee", "LATE FEE", "", LineKind::Fee, "2026-12-20|-29.00|LATE FEE|1"},
               {"2026-12-31", "-11.02", "", "INTEREST CHARGE", "said \"thanks\"", LineKind::Interest,
                "2026-12-31|-11.02|INTEREST CHARGE|1"}});
}

TEST(CsvReader, ReadsDebitAndCreditColumns) {
  const Statement statement = Read(ledger::ReadCsv(statement_files::BankDebitCreditCsv()));
  const ledger::CsvColumns& columns = statement.csv->columns;
  EXPECT_EQ(columns.date, 0);
  EXPECT_EQ(columns.description, 1);
  EXPECT_EQ(columns.amount, -1);
  // Two columns take the place of a signed one. Lines from the debit column come out negative,
  // such as -54.20, and lines from the credit column positive, such as 300.00.
  EXPECT_EQ(columns.debit, 2);
  EXPECT_EQ(columns.credit, 3);
  EXPECT_FALSE(statement.dateOrderAmbiguous);  // year-first dates fix their order
  // The keys hold the signed amount, so a debit and a credit of the same size, day and name would
  // still differ.
  ExpectLines(statement.accounts[0].lines,
              {{"2026-12-03", "-54.20", "", "Grocery store", "", LineKind::Purchase,
                "2026-12-03|-54.20|Grocery store|1"},
               {"2026-12-10", "300.00", "", "Payment received", "", LineKind::Payment,
                "2026-12-10|300.00|Payment received|1"},
               {"2026-12-15", "19.99", "", "Refund, shoes", "", LineKind::Refund, "2026-12-15|19.99|Refund, shoes|1"},
               {"2026-12-31", "-1002.07", "", "Interest", "", LineKind::Interest, "2026-12-31|-1002.07|Interest|1"}});
}

TEST(CsvReader, ReadsSemicolonsDecimalCommasAndDayMonthDates) {
  const Statement statement = Read(ledger::ReadCsv(statement_files::CardSemicolonCsv()));
  EXPECT_EQ(statement.csv->separator, ';');
  // The decimal comma is recorded here, but the lines and their keys below are written with a
  // point. A key therefore does not depend on the file's number format.
  EXPECT_EQ(statement.csv->decimal, ',');
  // Had the mark been kept, the first name would not equal "Date" and the date column could not be
  // guessed from it.
  EXPECT_EQ(statement.csv->header, (std::vector<std::string>{"Date", "Description", "Amount"}));  // no byte order mark
  EXPECT_EQ(*statement.dateOrder, DateOrder::DayMonth);
  ExpectLines(statement.accounts[0].lines,
              {{"2026-12-03", "-1234.56", "", "Supermarch\u00e9 Lumi\u00e8re", "", LineKind::Purchase,
                "2026-12-03|-1234.56|Supermarch\u00e9 Lumi\u00e8re|1"},
               {"2026-12-15", "500.00", "", "Paiement re\u00e7u", "", LineKind::Payment,
                "2026-12-15|500.00|Paiement re\u00e7u|1"},
               {"2026-12-31", "-7.50", "", "Interest; December", "", LineKind::Interest,
                "2026-12-31|-7.50|Interest; December|1"}});
}

TEST(CsvReader, ReadsCurrencySignsGroupingAndCreditDebitMarks) {
  // The first amount is quoted because its grouping comma would otherwise split the field. CR
  // leaves the amount positive; DR, parentheses, a minus after a currency code and a minus at the
  // end each make it negative.
  const Statement statement = Read(ledger::ReadCsv(
      "Date,Description,Amount\n12/14/2026,A,\"$1,234.56 CR\"\n12/15/2026,B,12.00 DR\n12/16/2026,C,($7.25)\n"
      "12/17/2026,D,USD -0.99\n12/18/2026,E,4.50-\n"));
  const std::vector<std::string> amounts = {"1234.56", "-12.00", "-7.25", "-0.99", "-4.50"};
  // An ASSERT, because the loop indexes the lines by the length of the expected list.
  ASSERT_EQ(statement.accounts[0].lines.size(), amounts.size());
  for (size_t i = 0; i < amounts.size(); ++i) {
    EXPECT_EQ(base::CentsText(statement.accounts[0].lines[i].amount), amounts[i]) << i;
  }
}

TEST(CsvReader, TakesTheColumnsChosenAndAnswersTheHeaderWhenItCannotGuess) {
  // None of these header names is one the reader recognizes, and the date 01/05 fits either order,
  // so both choices are needed.
  const std::string file = "When,What,How much\n01/05/2026,Shop,-3.00\n";
  // Not knowing the columns is no refusal: the read succeeds and returns the header, from which a
  // caller can choose columns and read the file again.
  const Statement unguessed = Read(ledger::ReadCsv(file));
  EXPECT_EQ(unguessed.csv->header, (std::vector<std::string>{"When", "What", "How much"}));
  EXPECT_EQ(unguessed.csv->columns.date, -1);
  // Without a date column no row can become a line, but the account itself is still there.
  EXPECT_TRUE(unguessed.accounts[0].lines.empty());
  ledger::ReadChoices choices;
  // Filled by position, so it depends on the order of the struct's members: date 0, description 1
  // and amount 2, with -1 for the rest.
  choices.columns = ledger::CsvColumns{0, 1, -1, -1, 2, -1, -1};
  // Reads 01/05/2026 as 1 May; month/day would give 5 January.
  choices.dateOrder = DateOrder::DayMonth;
  const Statement chosen = Read(ledger::ReadCsv(file, choices));
  ExpectLines(chosen.accounts[0].lines,
              {{"2026-05-01", "-3.00", "", "Shop", "", LineKind::Purchase, "2026-05-01|-3.00|Shop|1"}});
  EXPECT_TRUE(chosen.dateOrderAmbiguous);
  // The header has columns 0 to 2, so 3 is the first number past its end. The choice is checked
  // against the header before it is used as an index.
  choices.columns->amount = 3;
  EXPECT_EQ(Refusal(ledger::ReadCsv(file, choices)), "This file is not a CSV statement: a column chosen is not in its header.");
}

TEST(CsvReader, RefusesWhatIsNotAStatementWithAShortText) {
  // Rows are counted with the header as row 1, so the first data row is row 2. The last case has
  // as many commas as fields are allowed, which makes one field too many: 100 commas separate 101
  // fields. The binary row passes its length, 13, so that the NUL byte stays in the string.
  const struct {
    std::string file;
    std::string text;
  } cases[] = {
      {"", "This file is not a CSV statement: it is empty."},
      {std::string("Date,Amount\n\0", 13), "This file is not a CSV statement: it holds binary data."},
      {"just one column\n", "This file is not a CSV statement: its first row is not a header of columns."},
      {"Date,Amount\n\"12/01/2026,5.00\n", "This file is not a CSV statement: a quoted field is not closed."},
      {"Date,Amount\n\"12/01/2026\"x,5.00\n", "This file is not a CSV statement: a quoted field has text after its closing quote."},
      {"Date,Amount\nyesterday,5.00\n", "This file is not a CSV statement: row 2's date \"yesterday\" is not a date."},
      {"Date,Amount\n12/01/2026,\n", "This file is not a CSV statement: row 2 has no amount."},
      {"Date,Amount\n12/01/2026,5.001\n",
       "This file is not a CSV statement: row 2's amount \"5.001\" is not an amount to the cent."},
      {"Date;Amount\n12/01/2026;5,50\n12/02/2026;5.50\n",
       "This file is not a CSV statement: its amounts mix a decimal point and a decimal comma."},
      {"Date,Amount\n13/01/2026,1\n01/13/2026,1\n", "The dates in this file mix day/month and month/day order."},
      {"a" + std::string(ledger::kMaxCsvFields, ',') + "\n",
       "This file is not a CSV statement: a row has more than 100 fields."},
  };
  for (const auto& [file, text] : cases) {
    // The row of commas is longer than is useful in a failure message.
    SCOPED_TRACE(file.substr(0, 80));
    EXPECT_EQ(Refusal(ledger::ReadCsv(file)), text);
  }
}

TEST(StatementText, ReadsAmountsExactToTheCent) {
  const struct {
    std::string text;
    // Which sign is decimal is passed in, because one amount alone cannot always tell; the readers
    // settle it from the file.
    char decimal;
    // Nothing stands for a text that is not an exact amount; it is never rounded or cut. "1.200"
    // is 120 cents because the extra digit is a zero, while "1.005" has half a cent and is
    // refused. The largest amount is itself allowed, and one cent more is not. "-(1)" has two
    // signs, and the row of nines would overflow 64 bits if it were accumulated unchecked.
    std::optional<base::Cents> cents;
  } cases[] = {
      {"-45.00", '.', -4500}, {"+12.5", '.', 1250}, {"7", '.', 700}, {".25", '.', 25}, {"-0.01", '.', -1},
      {" 3.10 ", '.', 310},   {"(19.99)", '.', -1999}, {"1.200", '.', 120}, {"12,34", ',', 1234},
      {"100000000000.00", '.', base::kMaxAmount}, {"100000000000.01", '.', std::nullopt},
      {"1.005", '.', std::nullopt}, {"12,34", '.', std::nullopt}, {"1e3", '.', std::nullopt},
      {"", '.', std::nullopt}, {"-", '.', std::nullopt}, {".", '.', std::nullopt}, {"-(1)", '.', std::nullopt},
      {"99999999999999999999999", '.', std::nullopt},
  };
  for (const auto& [text, decimal, cents] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ledger::ExactCents(text, decimal), cents);
  }
}

TEST(StatementText, ReadsTheUsualDateForms) {
  // A date is read in two steps. ReadWrittenDate accepts the form without knowing the order, and
  // DateInOrder then applies one and checks the calendar. So "02/29/2027" passes the first step
  // but is no day in either order: 2027 is not a leap year and there is no month 29. Year-first
  // forms give the same day both ways. Of the short years, '26 becomes 2026 and 97 becomes 1997.
  const struct {
    std::string text;
    std::optional<std::string> monthDay;  // the date read month/day; nothing when not a date
    std::optional<std::string> dayMonth;
  } cases[] = {
      {"12/14/2026", "2026-12-14", std::nullopt},
      {"14/12/2026", std::nullopt, "2026-12-14"},
      {"12/14'26", "2026-12-14", std::nullopt},
      {"12/ 4'26", "2026-12-04", "2026-04-12"},
      {" 1/ 2/97", "1997-01-02", "1997-02-01"},
      {"2026-12-14", "2026-12-14", "2026-12-14"},
      {"20261214", "2026-12-14", "2026-12-14"},
      {"14.12.2026", std::nullopt, "2026-12-14"},
      {"02/29/2028", "2028-02-29", std::nullopt},
      {"02/29/2027", std::nullopt, std::nullopt},
  };
  for (const auto& [text, monthDay, dayMonth] : cases) {
    SCOPED_TRACE(text);
    const std::optional<ledger::WrittenDate> written = ledger::ReadWrittenDate(text);
    // Each form in the table must be accepted as written, even where neither order makes a day of
    // it. The ASSERT guards the dereferences below and ends the test at the first failure.
    ASSERT_TRUE(written);
    const std::optional<base::Date> asMonthDay = ledger::DateInOrder(*written, DateOrder::MonthDay);
    const std::optional<base::Date> asDayMonth = ledger::DateInOrder(*written, DateOrder::DayMonth);
    // Turned into optional text so that a missing date can be compared with nothing, and a failure
    // prints a readable date.
    EXPECT_EQ(asMonthDay ? std::optional(base::DateText(*asMonthDay)) : std::nullopt, monthDay);
    EXPECT_EQ(asDayMonth ? std::optional(base::DateText(*asDayMonth)) : std::nullopt, dayMonth);
  }
  // Refused by form alone, before an order matters: too few or too many parts, two different
  // separators, an apostrophe before a four-digit year, a month's name, or a part with too many
  // digits.
  for (const std::string text : {"", "12/14", "12/14/2026/1", "2026-12/14", "12-14/2026", "12/14'2026", "Dec 14 2026",
                                 "123/1/2026", "2026-123-1", "1/1/12345"}) {
    EXPECT_FALSE(ledger::ReadWrittenDate(text)) << text;
  }
}

TEST(StatementText, DecodesTheDeclaredCharacterSet) {
  // In Windows-1252 the byte E9 is é, 80 is the euro sign, and 93 and 94 are the curly quotes.
  // Latin-1 would make control characters of the last three.
  EXPECT_EQ(ledger::DecodedText("Caf\xE9 \x80 \x93ok\x94", "1252"), "Caf\u00e9 \u20ac \u201cok\u201d");
  // Byte 81 has no character in Windows-1252, so it becomes the replacement character instead of
  // being dropped. "CP1252" and "1252" name the same set.
  EXPECT_EQ(ledger::DecodedText("\x81", "CP1252"), "\uFFFD");
  // Undeclared: UTF-8 when it is valid, else Windows-1252.
  EXPECT_EQ(ledger::DecodedText("Caf\u00e9", ""), "Caf\u00e9");
  // E9 opens a three-byte sequence in UTF-8 and nothing follows it here, so the text is not valid
  // UTF-8 and Windows-1252 is used.
  EXPECT_EQ(ledger::DecodedText("Caf\xE9", ""), "Caf\u00e9");
  // The three bytes of the byte order mark are removed, not decoded into the text.
  EXPECT_EQ(ledger::DecodedText("\xEF\xBB\xBFSaldo", ""), "Saldo");
  // Declared UTF-8 keeps its characters and marks broken ones.
  EXPECT_EQ(ledger::DecodedText("Caf\xE9", "UTF-8"), "Caf\uFFFD");
}

TEST(StatementText, TellsEachLinesKindFromItsOwnFields) {
  // The rows fix which field wins. A charge's type comes before its name, so FEE with "LATE
  // PAYMENT" is a fee, while the general type DEBIT leaves the name "FINANCE CHARGE" to decide.
  // Money coming back is not a charge: a positive INT or FEE is a refund. The memo counts as well,
  // as "refund" does for the shoes. A zero amount is Other, even with the type DEBIT.
  const struct {
    std::string type, name, memo;
    // One unit of currency either way, or zero; the rows differ in sign because the sign takes
    // part in the choice.
    base::Cents amount;
    LineKind kind;
  } cases[] = {
      {"INT", "", "", -100, LineKind::Interest},
      {"", "PURCHASE INTEREST CHARGE", "", -100, LineKind::Interest},
      {"DEBIT", "FINANCE CHARGE", "", -100, LineKind::Interest},
      {"FEE", "LATE PAYMENT", "", -100, LineKind::Fee},
      {"SRVCHG", "", "", -100, LineKind::Fee},
      {"", "ANNUAL FEE", "", -100, LineKind::Fee},
      {"", "Blue Bottle Coffee", "", -100, LineKind::Purchase},  // "COFFEE" holds no fee
      {"DEBIT", "AMAZON", "", -100, LineKind::Purchase},
      {"CASH", "CASH ADVANCE", "", -100, LineKind::Purchase},
      {"CREDIT", "PAYMENT THANK YOU", "", 100, LineKind::Payment},
      {"", "Shoes", "refund", 100, LineKind::Refund},
      {"CREDIT", "MERCHANDISE RETURN", "", 100, LineKind::Refund},
      {"FEE", "LATE FEE REVERSED", "", 100, LineKind::Refund},
      {"INT", "", "", 100, LineKind::Refund},
      {"CREDIT", "INTEREST ADJUSTMENT", "", 100, LineKind::Refund},
      {"OTHER", "ADJUSTMENT", "", 100, LineKind::Other},
      {"OTHER", "ADJUSTMENT", "", -100, LineKind::Other},
      {"DEBIT", "ZERO", "", 0, LineKind::Other},
  };
  for (const auto& [type, name, memo, amount, kind] : cases) {
    SCOPED_TRACE(type + " " + name + " " + memo);
    EXPECT_STREQ(ledger::LineKindName(ledger::KindOf(type, name, memo, amount)), ledger::LineKindName(kind));
  }
}

TEST(StatementText, AnswersTheStatementAsJson) {
  // The name holds quotation marks so that escaping is tested in both places it reaches, the name
  // and the key built from it.
  const Statement statement = Read(ledger::ReadQif("!Type:CCard\nD12/14/2026\nT-3.00\nPA \"B\"\n^\n"));
  // Compared as one text, so the order of the members and the lack of spaces are fixed too.
  // Amounts are strings, which keeps the cents exact for a reader that parses numbers as floating
  // point, and absent values are written as null rather than left out.
  EXPECT_EQ(ledger::StatementJson(statement),
            R"({"format":"QIF","dateOrder":"month/day","dateOrderAmbiguous":false,"accounts":[{"id":"","lastFour":"",)"
            R"("type":"card","closingBalance":null,"closingDate":null,"lines":[{"date":"2026-12-14","amount":"-3.00",)"
            R"("type":"","name":"A \"B\"","memo":"","kind":"Purchase","origin":"2026-12-14|-3.00|A \"B\"|1"}]}],)"
            R"("csv":null})");
}

}  // namespace
