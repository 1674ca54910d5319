// Everything exported as one document and imported elsewhere, and the exports refused.
#include "backend/backup/transfer.hpp"

#include <gtest/gtest.h>

#include "backend/ledger/statements.hpp"
#include "backend/plan/planner.hpp"
#include "backend/debt/terms_store.hpp"
#include "base/money.hpp"
#include "tests/backup/backup_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using nlohmann::json;

// Fill works on whichever home a test hands it, and the tests count on the order in which it adds
// things. In the export the debts have the ids 1, 2 and 3, and the entries are the card's payment,
// the car's charge and the car's statement. A debt or entry added in between would shift the
// indexes and the numbers in the expected refusals.
class TransferTest : public testing::Test {
 protected:
  // A home with debts whose names need escaping, entries of every kind, a kept plan, notes
  // and choices.
  void Fill(BackupHome& h, const std::string& notes) {
    // The quotes and the backslash have to be escaped in JSON, while the angle brackets and the
    // ampersand have to come through as they are.
    const int64_t card = h.AddDebt("Ann's \"best\" card \\ <b>&", "2000.00");
    const int64_t car = h.AddDebt("Car 🚗 loan", "9000.00", "6.4");
    h.AddDebt("قرض السيارة", "150.50", "0");
    // A failed ASSERT in here leaves only Fill, not the test that called it, so the test would go
    // on with a home filled in part.
    ASSERT_TRUE(h.Post(R"({"kind":"payment","debtId":)" + std::to_string(card) + R"(,"on":"2027-01-10","amount":"100"})"));
    ASSERT_TRUE(h.Post(R"({"kind":"charge","debtId":)" + std::to_string(car) +
                       R"(,"on":"2027-01-20","amount":"45.10","note":"groceries \"weekly\" 🛒"})"));
    // This is the car's latest entry: its day is the balance date the round trip expects, and
    // 8900.00 is where the car's entries end.
    ASSERT_TRUE(h.Post(R"({"kind":"statement","debtId":)" + std::to_string(car) + R"(,"on":"2027-02-28","balance":"8900"})"));
    // Only the car is given terms, so one export shows both forms: an object for the car and null
    // for the card.
    ASSERT_TRUE(debt::SaveTermsFile(h.places.database, car,
                                    R"({"intro":{"deferred":true,"rate":"0","until":"2027-06"},"minimum":{"percent":"2"}})"));
    // The planner is given a fixed day instead of the real one, so the kept plan does not change
    // with the day the suite runs.
    plan::Planner planner(*h.debts, h.places.database, [] { return kToday; });
    ASSERT_TRUE(planner.Keep(R"({"strategy":"avalanche","budget":"400","start":"2027-03"})").second.ok());
    h.WriteNotes(notes);
    // The order names the three debts by id, so it keeps its meaning after an import only because
    // the ids are kept.
    h.WriteChoices(R"({"strategy":"custom","order":[3,1,2],"budget":"400.00"})");
  }

  test_support::LogCapture log_;
};

// Whole lines are added until the size is reached, so the text may run past 10 MiB by less than
// one line and never ends inside a character. It comes out the same on each call, which lets a
// test build it again to compare.
std::string TenMiBOfNotes() {
  // The line mixes what an encoder can get wrong: quotes, a backslash, a tab, a carriage return,
  // and characters of two, three and four bytes in UTF-8.
  const std::string line = "Pay the \"card\" first 💳 — שלום עולם — مرحبا\n\t\\ end\r\n";
  std::string notes;
  while (notes.size() < 10 * 1024 * 1024) notes += line;
  return notes;
}

// The first export is looked into field by field, then imported over a home that already holds
// something, and the second export must equal the first byte for byte.
TEST_F(TransferTest, ExportThenImportThenExportGivesTheSameDocument) {
  BackupHome from;
  Fill(from, TenMiBOfNotes());
  const auto [document, exported] = from.backups.Export();
  ASSERT_TRUE(exported.ok()) << exported.message();
  // The parsed document is const, so looking up a name cannot add it: the names read below have to
  // be in the export.
  const json parsed = json::parse(document);
  EXPECT_EQ(parsed["format"], "tallowin-export");
  EXPECT_EQ(parsed["version"], 1);
  EXPECT_EQ(parsed["debts"].size(), 3u);
  EXPECT_EQ(parsed["debts"][0]["name"], "Ann's \"best\" card \\ <b>&");
  EXPECT_EQ(parsed["debts"][1]["balanceDate"], "2027-02-28");
  EXPECT_EQ(parsed["debts"][0]["terms"], nullptr);
  EXPECT_EQ(parsed["debts"][1]["terms"],
            json::parse(R"({"intro":{"deferred":true,"rate":"0","until":"2027-06"},"minimum":{"percent":"2"}})"));
  EXPECT_EQ(parsed["entries"].size(), 3u);
  EXPECT_EQ(parsed["entries"][1]["note"], "groceries \"weekly\" 🛒");
  EXPECT_EQ(parsed["keptPlans"].size(), 1u);
  EXPECT_EQ(parsed["keptPlans"][0]["debts"].size(), 3u);
  EXPECT_EQ(parsed["notes"], TenMiBOfNotes());
  EXPECT_EQ(parsed["choices"], json::parse(R"({"strategy":"custom","order":[3,1,2],"budget":"400.00"})"));

  BackupHome to;
  // The home imported into is not empty, so the test tells replacing from adding: with three debts
  // afterwards, this one must be gone.
  to.AddDebt("Something else", "1.00");
  to.WriteNotes("old notes");
  const auto [imported, status] = to.backups.Import(document);
  ASSERT_TRUE(status.ok()) << status.message();
  const json answer = json::parse(imported);
  EXPECT_EQ(answer["debts"], 3);
  EXPECT_EQ(answer["entries"], 3);
  // The import first backs up what it is about to replace. That backup counts the one old debt,
  // not the three imported ones, and it stands first in the list of backups.
  EXPECT_EQ(answer["before"]["reason"], "before import");
  EXPECT_EQ(answer["before"]["debts"], 1);
  EXPECT_EQ(to.List()[0], answer["before"]);

  EXPECT_EQ(to.backups.Export().first, document);
  // The rows are compared as well because a column the export leaves out would be missing from
  // both documents, and they would still be equal.
  EXPECT_EQ(RowsOf(to.places.database, "go_bills"), RowsOf(from.places.database, "go_bills"));
  EXPECT_EQ(RowsOf(to.places.database, "payments"), RowsOf(from.places.database, "payments"));
  EXPECT_EQ(RowsOf(to.places.database, "kept_plan_debts"), RowsOf(from.places.database, "kept_plan_debts"));
  EXPECT_EQ(RowsOf(to.places.database, "debt_terms"), RowsOf(from.places.database, "debt_terms"));
  EXPECT_EQ(to.Notes(), TenMiBOfNotes());
  // The service answers the imported list, and the planner follows the imported plan.
  ASSERT_EQ(to.Debts().size(), 3u);
  EXPECT_EQ(to.Debts()[2].Name, "قرض السيارة");
  plan::Planner planner(*to.debts, to.places.database, [] { return kToday; });
  EXPECT_NE(planner.Track().first, "null");
}

// An edited total is an entry, a correction up or down; an export of it imports as it was.
TEST_F(TransferTest, CorrectionsAreExportedAndImported) {
  // Each edit of the total becomes one entry holding the difference: 2000.00 to 2100.00 is 100.00
  // up, and 2100.00 to 1900.50 is 199.50 down, hence the minus sign expected in the second.
  BackupHome from;
  const int64_t card = from.AddDebt("Card", "2000.00");
  for (const char* total : {"2100.00", "1900.50"}) {
    ASSERT_TRUE(from.debts->UpdateDebtItem(card, 5, total, "25", "50", "12", "Card", "Credit Card").ok());
  }
  const std::string document = from.backups.Export().first;
  const json entries = json::parse(document)["entries"];
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1]["kind"], "correction");
  EXPECT_EQ(entries[1]["amount"], "-199.50");
  BackupHome to;
  const auto [answer, status] = to.backups.Import(document);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(to.backups.Export().first, document);
}

// Entries posted from a statement file keep their kind through an export; the imports' rows
// stay behind, so after the restore each such entry is undone alone, and the same file
// imported again posts nothing: its lines are counted in the balance of their last day.
TEST_F(TransferTest, ImportedStatementEntriesKeepTheirOrigins) {
  // "!Type:CCard\nD12/05/2026\nT-40.00\nPShop\n^\nD12/31/2026\nT-12.34\nPInterest\n^\n" in base64.
  const std::string base64 = "IVR5cGU6Q0NhcmQKRDEyLzA1LzIwMjYKVC00MC4wMApQU2hvcApeCkQxMi8zMS8yMDI2ClQtMTIuMzQKUEludGVyZXN0Cl4K";
  BackupHome from;
  // The file's two lines raise the balance from 100.00 to 140.00 and then to 152.34.
  const int64_t card = from.AddDebt("Card", "100.00");
  ledger::Statements statements(*from.debts, from.places.database, [] { return kToday; });
  ASSERT_TRUE(statements.Import(card, "card.qif", base64, "{}").second.ok());
  const std::string document = from.backups.Export().first;
  const json entries = json::parse(document)["entries"];
  ASSERT_EQ(entries.size(), 2u);
  // The line whose payee is Interest becomes an entry of that kind, not a charge, so the round
  // trip has a kind to lose.
  EXPECT_EQ(entries[1]["kind"], "interest");

  BackupHome to;
  const auto [answer, status] = to.backups.Import(document);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(RowsOf(to.places.database, "payments"), RowsOf(from.places.database, "payments"));
  ledger::Statements again(*to.debts, to.places.database, [] { return kToday; });
  // The id comes from the other home and fits here because the import keeps ids.
  EXPECT_EQ(again.Import(card, "card.qif", base64, "{}").second.message(), "Nothing in this statement is new to Card.");
  ASSERT_TRUE(to.payments.Undo(card).second.ok());
  // Undo takes back only the latest entry, the interest of 12.34, so 152.34 falls to 140.00. Had
  // both entries gone together, the total would be 100.00 again.
  EXPECT_EQ(to.Debts()[0].Total, "140.00");
}

TEST_F(TransferTest, AnEmptyHomeExportsAnEmptyDocumentThatImports) {
  BackupHome from;
  const std::string document = from.backups.Export().first;
  // The whole text is compared, which pins the order of the members, the absence of spaces and the
  // empty forms: empty lists, empty text for notes, and null for choices.
  EXPECT_EQ(document, R"({"format":"tallowin-export","version":1,"debts":[],"entries":[],"keptPlans":[],)"
                      R"("notes":"","choices":null})");
  BackupHome to;
  to.AddDebt("Card", "10");
  // Choices are written first so that the import has something to remove: null in the document
  // must clear them, not leave them as they were.
  to.WriteChoices("{}");
  ASSERT_TRUE(to.backups.Import(document).second.ok());
  EXPECT_TRUE(to.Debts().empty());
  EXPECT_EQ(to.Choices(), "(none)");
  EXPECT_EQ(to.backups.Export().first, document);
}

// Each refusal says why, and nothing changes: the same export, no backup made.
TEST_F(TransferTest, ImportRefusesWhatIsNoExportOfThisVersionAndChangesNothing) {
  BackupHome h;
  // The notes are short here because the document is parsed and dumped again for nearly every
  // case.
  Fill(h, "my notes");
  const std::string before = h.backups.Export().first;
  const std::string good = before;
  // Each case starts from a fresh parse of the good export, so it holds its own change and no
  // other. This kind of JSON tree sorts its keys, so the changed documents have their members in
  // another order than the export wrote them.
  const auto withDocument = [&](const std::function<void(json&)>& change) {
    json document = json::parse(good);
    change(document);
    return document.dump();
  };
  // Messages count from 1 and the indexes from 0, so a change to entries[1] is reported as entry
  // 2. Taking out debts[1] removes the car, whose first entry is entry 2, and so that entry is
  // named. The ids 0 and 9223372036854775808 lie just outside the range on either side.
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      {"", "This file is not a Tallowin export: it is not JSON (it breaks off or goes wrong at byte 1)."},
      {good.substr(0, good.size() / 2), "This file is not a Tallowin export: it is not JSON"},
      {"[1,2,3]", "This file is not a Tallowin export: it does not say it is one."},
      {withDocument([](json& d) { d["format"] = "moneyapp-backup"; }),
       "This file is not a Tallowin export: its format is \"moneyapp-backup\", not \"tallowin-export\"."},
      {withDocument([](json& d) { d["version"] = 2; }),
       "This export is of version 2, made by a newer Tallowin; this one reads version 1. Update Tallowin to import it."},
      {withDocument([](json& d) { d["version"] = "1"; }), "This export has no version Tallowin knows."},
      {withDocument([](json& d) { d["entries"][1]["debtId"] = 99; }),
       "This export cannot be imported: entry 2 names the debt 99, which the export does not hold"},
      {withDocument([](json& d) { d["debts"].erase(1); }),
       "This export cannot be imported: entry 2 names the debt 2, which the export does not hold"},
      {withDocument([](json& d) { d.erase("debts"); }), "This export cannot be imported: it has no \"debts\""},
      {withDocument([](json& d) { d["entries"] = "none"; }), "This export cannot be imported: its \"entries\" is not a list"},
      {withDocument([](json& d) { d["debts"][0]["id"] = 0; }), "This export cannot be imported: debt 1 has no id from 1 to 9223372036854775807"},
      {withDocument([](json& d) { d["debts"][0]["id"] = 9223372036854775808u; }),
       "This export cannot be imported: debt 1 has no id from 1 to 9223372036854775807"},
      {withDocument([](json& d) { d["debts"][2]["id"] = 1; }),
       "This export cannot be imported: debt 3 has the id 1, which another debt has too"},
      {withDocument([](json& d) { d["debts"][0]["total"] = 12.5; }),
       "This export cannot be imported: debt 1: \"total\" is not text"},
      {withDocument([](json& d) { d["debts"][0].erase("name"); }), "This export cannot be imported: debt 1 lacks \"name\""},
      {withDocument([](json& d) { d["entries"][0]["amount"] = nullptr; }),
       "This export cannot be imported: entry 1 lacks \"amount\""},
      {withDocument([](json& d) { d["entries"][0]["password"] = "x"; }),
       "This export cannot be imported: entry 1 has a field \"password\" that no export holds"},
      {withDocument([](json& d) { d["entries"][0]["id\"; DROP TABLE go_bills; --"] = 1; }),
       "that no export holds"},
      {withDocument([](json& d) { d["entries"][2]["id"] = d["entries"][0]["id"]; }),
       "This export cannot be imported: entry 3 does not fit the others (UNIQUE constraint failed: payments.id)"},
      {withDocument([](json& d) { d["keptPlans"][0]["debts"][0]["balances"] = "not hex"; }),
       "This export cannot be imported: debt 1 of kept plan 1: \"balances\" is not hexadecimal bytes"},
      {withDocument([](json& d) { d["notes"] = 5; }), "This export cannot be imported: its notes are not text"},
      {withDocument([](json& d) { d["debts"][1]["terms"] = "0%"; }),
       "This export cannot be imported: debt 2: \"terms\" is not an object"},
      {withDocument([](json& d) { d["debts"][1]["terms"]["minimum"]["percent"] = "200"; }),
       "This export cannot be imported: debt 2: The terms of debt 2: the minimum's percent must be more than 0 and at most 100."},
      {withDocument([](json& d) { d["choices"] = json::array(); }),
       "This export cannot be imported: its plan choices are not a JSON object"},
  };
  // All cases run against the same home, so a change left behind by any of them shows in the
  // checks after the loop.
  for (const auto& c : cases) {
    const auto [answer, status] = h.backups.Import(c.text);
    EXPECT_FALSE(status.ok()) << c.refusal;
    // A refusal counts wherever it stands in the message, so a case may give only a part, as the
    // one for the half document does: it leaves out the byte position, which depends on the
    // document's length.
    EXPECT_EQ(status.message().rfind(c.refusal, 0) == 0 || status.message().find(c.refusal) != std::string::npos, true)
        << "wanted: " << c.refusal << "\n   got: " << status.message();
    EXPECT_EQ(answer, "");
  }
  EXPECT_EQ(h.backups.Export().first, before);
  // A successful import lists a backup of what it replaced, so an empty list shows that each
  // refusal came before that step.
  EXPECT_EQ(h.List(), json::array());
  EXPECT_EQ(h.Debts().size(), 3u);
}

// What an export means is checked as the operations check what they are given; the first
// fault refuses the whole document, naming the item, and nothing changes.
TEST_F(TransferTest, ImportRefusesADocumentWhoseEntriesDatesOrPlansMeanNothingAndChangesNothing) {
  BackupHome h;
  Fill(h, "my notes");
  const std::string good = h.backups.Export().first;
  const auto withDocument = [&](const std::function<void(json&)>& change) {
    json document = json::parse(good);
    change(document);
    return document.dump();
  };
  // The extra member goes in front of an otherwise good export, so its depth is the only thing
  // wrong. A depth of 2 gives {"deep":[[]], followed by the export without its opening brace. At
  // the depths used below, a reader that calls itself for each level could run out of stack.
  const auto nested = [&](size_t depth) {
    return "{\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + "," + good.substr(1);
  };
  // This is 1,048,576 characters long; the refusal has to quote the first 80 and give the length
  // instead of repeating it all.
  const std::string hugeDate(1 << 20, '2');
  // Entries are counted within their debt here, so entries[1], the second of the document, is
  // Entry 1 of the car. The days depend on the fixed today: 28 February 2027 has to be accepted
  // and 16 March 2027 has to lie after it.
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      {nested(50'000), "This file is not a Tallowin export: it nests deeper than 64 levels."},
      {nested(1'000'000), "This file is not a Tallowin export: it nests deeper than 64 levels."},
      {withDocument([](json& d) { d["entries"][1]["paidOn"] = "2027-02-30"; }),
       "This export cannot be imported: Entry 1 of Car 🚗 loan: 2027-02-30 is not a date."},
      {withDocument([&](json& d) { d["entries"][1]["paidOn"] = hugeDate; }),
       "This export cannot be imported: Entry 1 of Car 🚗 loan: \"" + std::string(80, '2') +
           "...\" (1,048,576 characters) is not a date."},
      {withDocument([](json& d) { d["entries"][1]["paidOn"] = "1899-12-31"; }), "Entry 1 of Car 🚗 loan: 1899-12-31 is not a date."},
      {withDocument([](json& d) { d["entries"][2]["paidOn"] = "2027-03-16"; }), "Entry 2 of Car 🚗 loan: 16 March 2027 is after today."},
      {withDocument([](json& d) { d["entries"][0]["kind"] = "refund"; }),
       ": its kind \"refund\" is not one of payment, charge, statement, correction or interest."},
      {withDocument([](json& d) { d["entries"][0]["amount"] = "abc"; }), ": its amount \"abc\" is not an amount."},
      {withDocument([](json& d) { d["entries"][1]["interest"] = "-1.00"; }), "Entry 1 of Car 🚗 loan: its interest is below 0."},
      {withDocument([](json& d) { d["entries"][1]["balanceAfter"] = "9000.00"; }),
       "Entry 1 of Car 🚗 loan: its balance after, 9000.00, is not what its balance before, amount and interest make (9124.00)."},
      {withDocument([](json& d) {
         // Its own figures still add up: 8000.00 + interest + amount = 8900.00.
         const auto interest = base::ReadCents(d["entries"][2]["interest"].get<std::string>());
         d["entries"][2]["balanceBefore"] = "8000.00";
         // 90000 is 900.00 in cents, the gap from 8000.00 to 8900.00. Taking the interest off it
         // makes the entry add up, so only the break with the 9124.00 of the entry before it is
         // left to find.
         d["entries"][2]["amount"] = base::CentsText(90000 - *interest);
       }),
       "Entry 2 of Car 🚗 loan: its balance before, 8000.00, is not the balance after the entry before it (9124.00)."},
      {withDocument([](json& d) { d["entries"][1]["note"] = std::string(201, 'n'); }),
       "Entry 1 of Car 🚗 loan: its note has more than 200 characters."},
      {withDocument([](json& d) { d["debts"][1]["balanceDate"] = "9999-12-31"; }),
       "The balance date of Car 🚗 loan: 31 December 9999 is after today."},
      {withDocument([](json& d) {
         d["debts"][1]["balanceDate"] = nullptr;
         // 8900.00 is the balance the car's statement entry ends on, so a total of 5.00
         // contradicts the entries.
         d["debts"][1]["total"] = "5.00";
       }),
       "The entries of Car 🚗 loan: they end at 8900.00, not at its Total Amount \"5.00\"."},
      {withDocument([](json& d) { d["debts"][1]["balanceDate"] = "2027-01-01"; }),
       "The balance date of Car 🚗 loan: it is missing or before its latest entry."},
      {withDocument([](json& d) { d["keptPlans"][0]["start"] = "0000-01"; }), "Kept plan 1: its start \"0000-01\" is not a month."},
      {withDocument([](json& d) { d["keptPlans"][0]["keptOn"] = "2027-13-01"; }),
       "Kept plan 1: the day it was kept, 2027-13-01 is not a date."},
      {withDocument([](json& d) { d["keptPlans"][0]["budget"] = "lots"; }), "Kept plan 1: its budget \"lots\" is not an amount."},
      {withDocument([](json& d) { d["keptPlans"][0]["scheduledMonths"] = 5000; }),
       "Kept plan 1: its schedule is not 0 to 1,200 months long."},
      {withDocument([](json& d) { d["keptPlans"][0]["debts"][1]["balances"] = "ffffffffffffffff7f"; }),
       "Debt 2 of Kept plan 1: its balances are damaged."},
      {withDocument([](json& d) { d["keptPlans"][0]["debts"][1]["startBalance"] = "-5.00"; }),
       "Debt 2 of Kept plan 1: its start balance \"-5.00\" is not an amount."},
      {withDocument([](json& d) { d["keptPlans"][0]["request"] = std::string((1 << 20) + 1, ' '); }),
       "Kept plan 1: its request is larger than 1 MiB."},
  };
  const std::string before = h.backups.Export().first;
  for (const auto& c : cases) {
    const auto [answer, status] = h.backups.Import(c.text);
    EXPECT_FALSE(status.ok()) << c.refusal;
    // The refusal is looked for inside the message, since some cases leave out its opening words.
    EXPECT_NE(status.message().find(c.refusal), std::string::npos)
        << "wanted: " << c.refusal << "\n   got: " << status.message().substr(0, 300);
    EXPECT_EQ(answer, "");
  }
  // An overflowing number is refused with the import's own text.
  std::string overflowing = good;
  // The 11 characters replaced are the quoted name, the colon and the 1. 1e999 is well-formed JSON
  // but too large for a double, so it fails as a number and not as syntax.
  overflowing.replace(overflowing.find("\"version\":1"), 11, "\"version\":1e999");
  EXPECT_EQ(h.backups.Import(overflowing).second.message(), "This file is not a Tallowin export: it is not JSON.");
  EXPECT_EQ(h.backups.Export().first, before);
  EXPECT_EQ(h.List(), json::array());
}

TEST_F(TransferTest, AnEscapedLoneSurrogateInTheNotesIsImportedAsTheReplacementCharacter) {
  BackupHome from;
  Fill(from, "x");
  std::string document = from.backups.Export().first;
  // This is found only because Fill was given the notes x and the export writes no space after the
  // colon.
  const std::string notes = "\"notes\":\"x\"";
  // The doubled backslashes put the escapes themselves into the document. The space between the
  // two halves keeps them from being read as one pair.
  document.replace(document.find(notes), notes.size(), "\"notes\":\"caf\\ud800 \\udc00!\"");
  BackupHome to;
  const auto [answer, status] = to.backups.Import(document);
  ASSERT_TRUE(status.ok()) << status.message();
  // EF BF BD is U+FFFD in UTF-8. Each lone half becomes one of them, and the text around them
  // stays.
  EXPECT_EQ(to.Notes(), "caf\xef\xbf\xbd \xef\xbf\xbd!");
}

}  // namespace
