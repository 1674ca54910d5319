// The program's bound objects behind the real bridge, on a temporary HOME.
#include "app/bound_objects.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "base/clock.hpp"
#include "shell/bridge/bridge.hpp"
#include "tests/support/bridge_fakes.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using nlohmann::json;

// Calls the program's services the way the page does, as JSON messages, and checks the JSON
// answers that come back. A message goes through the bridge to a bound object, and its answer
// lands in the sink once the executor has been run. The tests share one fixture per case: a store
// in a temporary home, the bound objects, the executor, the sink and the bridge. Calls within a
// test build on each other, as later steps rely on debts, ledger entries or files left by earlier
// ones. Several services answer with JSON text inside a JSON string, so those results are parsed a
// second time.
class BoundObjectsTest : public testing::Test {
 protected:
  // The bridge is made in the body, after the other members are initialised, because it needs the
  // bindings of the objects and the executor.
  BoundObjectsTest() { bridge_ = std::make_unique<shell::bridge::Bridge>(objects_.Bindings(), executor_); }

  // Pastes its arguments into the message unescaped: `id` and `method` must hold no quote or
  // backslash, and `params` must already be the text of a JSON array. It only hands the message
  // over; the answer is collected by running the executor.
  void Send(const std::string& id, const std::string& method, const std::string& params) {
    bridge_->HandleMessage(R"({"id":")" + id + R"(","method":")" + method + R"(","params":)" + params + "}", sink_);
  }

  // Sends one call and runs the executor until the sink has grown, then takes the newest answer.
  // The id is the same "c" for each call and is not compared, so no other call may be in flight
  // when this is used.
  json Answer(const std::string& method, const std::string& params) {
    const size_t before = sink_->answers.size();
    Send("c", method, params);
    // EXPECT rather than ASSERT, since the fatal form can only be used in a function that returns
    // void. The test goes on after a missing answer, which is why the next line checks the size
    // again before it touches back().
    EXPECT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() > before; }));
    return sink_->answers.size() > before ? json::parse(sink_->answers.back()) : json();
  }

  // The list arrives as a real JSON array, unlike the planner's and the ledger's answers, so it
  // needs no second parse.
  json Debts() { return Answer("debt.Debt.RetrieveDebts", "[]")["result"]; }

  // Declaration order matters here: the home must exist before the objects are constructed and
  // must outlive them. Destruction runs the other way round, so the bridge goes first, while the
  // objects and the executor it was given still exist.
  TempHome home_;
  app::BoundObjects objects_;
  test_support::QueueExecutor executor_;
  std::shared_ptr<test_support::CollectingSink> sink_ = std::make_shared<test_support::CollectingSink>();
  std::unique_ptr<shell::bridge::Bridge> bridge_;
};

TEST_F(BoundObjectsTest, BindsEveryOperationOfTheSevenObjectsInOrder) {
  // nlohmann's default object type keeps its keys sorted, so the walk below yields names by space,
  // type and operation in alphabetical order, whatever order they were bound in. A new operation
  // therefore has to be entered at its sorted place in the expected list.
  const json description = json::parse(bridge_->DescriptionJson());
  std::vector<std::string> names;
  for (const auto& [space, types] : description.items()) {
    for (const auto& [type, operations] : types.items()) {
      for (const auto& [operation, about] : operations.items()) names.push_back(about["name"]);
    }
  }
  // The extra parentheses keep the commas between the braces from being read as separators of
  // macro arguments.
  EXPECT_EQ(names, (std::vector<std::string>{"backup.Backups.Deleted", "backup.Backups.Export",
                                             "backup.Backups.Import", "backup.Backups.List", "backup.Backups.Make",
                                             "backup.Backups.Problem", "backup.Backups.Restore",
                                             "backup.Backups.UndoDelete", "debt.Debt.CreateDebtItem", "debt.Debt.DeleteDebtItem",
                                             "debt.Debt.RetrieveDebts", "debt.Debt.UpdateDebtItem",
                                             "ledger.Payments.Dismiss", "ledger.Payments.Estimate",
                                             "ledger.Payments.History", "ledger.Payments.Latest",
                                             "ledger.Payments.Missed", "ledger.Payments.Post", "ledger.Payments.Progress",
                                             "ledger.Payments.Record", "ledger.Payments.SetBalanceDate",
                                             "ledger.Payments.Undo", "ledger.Statements.Import", "ledger.Statements.Read",
                                             "notes.Note.ReadNotes", "notes.Note.Save", "notes.Note.UpdateNotesBody",
                                             "notes.Note.UpdateNotesTitle", "plan.Planner.BudgetFor",
                                             "plan.Planner.Calendar", "plan.Planner.Keep", "plan.Planner.Plan",
                                             "plan.Planner.Plans",
                                             "plan.Planner.ReadChoices", "plan.Planner.SaveChoices",
                                             "plan.Planner.Track", "settings.Settings.Read",
                                             "settings.Settings.Save", "terms.Terms.Read", "terms.Terms.Save"}));
  // The two integers are the id and the due day. The amounts and the interest travel as strings,
  // so "100.5" comes back as written instead of passing through a floating-point number.
  EXPECT_EQ(description["debt"]["Debt"]["CreateDebtItem"]["params"],
            json::parse(R"(["int64","int64","string","string","string","string","string","string"])"));
  EXPECT_EQ(description["plan"]["Planner"]["BudgetFor"]["params"], json::parse(R"(["string","string"])"));
  EXPECT_EQ(description["plan"]["Planner"]["Plan"]["results"], json::parse(R"(["string","error"])"));
  // A method that lists only an error has no value to give: its successful answer has a null
  // result and an empty error. One that lists a string and an error fills both fields.
  EXPECT_EQ(description["plan"]["Planner"]["SaveChoices"]["results"], json::parse(R"(["error"])"));
  EXPECT_EQ(description["settings"]["Settings"]["Read"]["results"], json::parse(R"(["string","error"])"));
  EXPECT_EQ(description["settings"]["Settings"]["Save"]["params"], json::parse(R"(["string"])"));
  EXPECT_EQ(description["settings"]["Settings"]["Save"]["results"], json::parse(R"(["error"])"));
  EXPECT_EQ(description["backup"]["Backups"]["UndoDelete"]["params"], json::parse(R"(["int64"])"));
  EXPECT_EQ(description["ledger"]["Payments"]["SetBalanceDate"]["params"], json::parse(R"(["int64","string"])"));
  EXPECT_EQ(description["ledger"]["Payments"]["Dismiss"]["params"], json::parse(R"(["int64","string"])"));
  EXPECT_EQ(description["ledger"]["Payments"]["Missed"]["results"], json::parse(R"(["string","error"])"));
  EXPECT_EQ(description["terms"]["Terms"]["Save"]["params"], json::parse(R"(["int64","string"])"));
  EXPECT_EQ(description["backup"]["Backups"]["Restore"]["params"], json::parse(R"(["string"])"));
  EXPECT_EQ(description["backup"]["Backups"]["List"]["results"], json::parse(R"(["string","error"])"));
}

TEST_F(BoundObjectsTest, SettingsAreReadAndSavedThroughTheBridge) {
  // The objects already exist when this variable is set, so the test holds only if the settings
  // folder is looked up during a call and not at construction. It has to be set before the first
  // settings call.
  EnvironmentVariable config(base::CurrentPlatform() == base::Platform::Windows ? "APPDATA" : "XDG_CONFIG_HOME",
                             home_.File("config"));
  // Nothing has been saved yet, so this is the default pair.
  EXPECT_EQ(Answer("settings.Settings.Read", "[]")["result"], R"({"currency":"USD","locale":"en-US"})");
  // The settings are one string argument that itself holds JSON, hence the escaped quotes inside
  // the raw string.
  EXPECT_EQ(Answer("settings.Settings.Save", R"(["{\"currency\":\"EUR\",\"locale\":\"de-DE\"}"])"),
            json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Answer("settings.Settings.Read", "[]")["result"], R"({"currency":"EUR","locale":"de-DE"})");
  // Each value was accepted in some pair before; it is the combination that is refused. The
  // message lists the formats that go with the currency, so a change to that list has to be made
  // here as well.
  EXPECT_EQ(Answer("settings.Settings.Save", R"(["{\"currency\":\"EUR\",\"locale\":\"en-US\"}"])")["error"],
            "The number format \"en-US\" is not offered for EUR; choose one of de-DE, fr-FR, es-ES, it-IT, nl-NL, "
            "de-AT, fr-BE, nl-BE, pt-PT, fi-FI, en-IE, el-GR.");
  EXPECT_TRUE(std::filesystem::exists(base::NativePath(home_.File("config/tallowin/settings.json"))));
}

TEST_F(BoundObjectsTest, AnEmptyStoreGivesAnEmptyArray) {
  // The page gets an empty array and not null, so it can walk the result without a special case.
  EXPECT_EQ(Answer("debt.Debt.RetrieveDebts", "[]"), json::parse(R"({"id":"c","result":[],"error":""})"));
}

TEST_F(BoundObjectsTest, ACreateWithoutIdStoresTheDebtUnderIdentityOne) {
  // A null id is accepted for a new debt, and the store assigns 1 to the first one. Argument order
  // is id, due day, total, minimum, actual payment, interest, name, type, which differs from the
  // order of the fields in the list.
  const json created =
      Answer("debt.Debt.CreateDebtItem", R"([null,31,"100.5","10","20","4.5","Visa & Co","Credit Card"])");
  EXPECT_EQ(created, json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Debts(), json::parse(R"([{"id":1,"dueDay":31,"name":"Visa & Co","type":"Credit Card","total":"100.5",
                                      "monthlyMin":"10","monthlyActual":"20","interest":"4.5"}])"));
  // Looks at the raw text, because parsing turns the escape back into a plain "&" and would hide
  // the difference. The newest answer is the one Debts() has just fetched.
  EXPECT_NE(sink_->answers.back().find("Visa \\u0026 Co"), std::string::npos);
}

TEST_F(BoundObjectsTest, BadArgumentsAreRejectedAndNothingIsStored) {
  // All four have the right number of arguments, so the type is what fails: a fraction, an empty
  // string and a quoted number for the integer due day, then a bare number where the total must be
  // a string. The null id in front is not the cause, as a create with it succeeds elsewhere.
  for (const auto* params : {R"([null,5.5,"1","1","1","1","n","t"])", R"([null,"","1","1","1","1","n","t"])",
                             R"([null,"5","1","1","1","1","n","t"])", R"([null,1,2,"1","1","1","n","t"])"}) {
    const std::string error = Answer("debt.Debt.CreateDebtItem", params)["error"];
    EXPECT_TRUE(error.starts_with("error parsing arguments: ")) << params << " gave " << error;
  }
  EXPECT_EQ(Answer("debt.Debt.CreateDebtItem", R"([null,1,"1","1","1","1","n"])")["error"],
            "error parsing arguments: received 7 arguments to method 'debt.Debt.CreateDebtItem', expected 8");
  // A null still counts as an argument; a method without parameters takes an empty array.
  EXPECT_EQ(Answer("debt.Debt.RetrieveDebts", "[null]")["error"],
            "error parsing arguments: received 1 arguments to method 'debt.Debt.RetrieveDebts', expected 0");
  EXPECT_EQ(Debts(), json::array());
}

TEST_F(BoundObjectsTest, UpdateAndDeleteReachTheStore) {
  // An id of 0 works like null here: the new debt becomes number 1, the one the update and the
  // delete below address.
  Answer("debt.Debt.CreateDebtItem", R"([0,1,"1","1","1","1","a","t"])");
  EXPECT_EQ(Answer("debt.Debt.UpdateDebtItem", R"([1,2,"9","9","9","9","b","t"])")["error"], "");
  EXPECT_EQ(Debts()[0]["name"], "b");
  EXPECT_EQ(Answer("debt.Debt.DeleteDebtItem", "[1]")["error"], "");
  EXPECT_EQ(Debts(), json::array());
}

TEST_F(BoundObjectsTest, AnUnreadableDebtFileRejectsTheLoadAndEveryChangeWithTheReason) {
  // The file is overwritten with 5000 letters, which lack the header an SQLite file begins with.
  // The objects are already constructed, so the failure has to surface in the calls.
  std::ofstream(home_.File("debt.db"), std::ios::binary | std::ios::trunc) << std::string(5000, 'g');
  const std::string reason = home_.File("debt.db") + " cannot be read: file is not a database";
  EXPECT_EQ(Answer("debt.Debt.RetrieveDebts", "[]"), (json{{"id", "c"}, {"result", nullptr}, {"error", reason}}));
  // The changes must give the same reason as the load. An update or a delete that answered with
  // success would tell the page that something was stored.
  EXPECT_EQ(Answer("debt.Debt.CreateDebtItem", R"([0,1,"1","1","1","1","a","t"])")["error"], reason);
  EXPECT_EQ(Answer("debt.Debt.UpdateDebtItem", R"([1,2,"9","9","9","9","b","t"])")["error"], reason);
  EXPECT_EQ(Answer("debt.Debt.DeleteDebtItem", "[1]")["error"], reason);
}

TEST_F(BoundObjectsTest, NotesSettleAsTheirStatusSays) {
  // With no notes written yet the text is empty, and the missing file is not an error.
  EXPECT_EQ(Answer("notes.Note.ReadNotes", "[]"), json::parse(R"({"id":"c","result":"","error":""})"));
  EXPECT_EQ(Answer("notes.Note.UpdateNotesBody", R"(["first line"])"),
            json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Answer("notes.Note.Save", "[]"), json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Answer("notes.Note.ReadNotes", "[]")["result"], "first line");
}

TEST_F(BoundObjectsTest, AFailedNotesSaveIsRejectedWithItsText) {
  std::filesystem::create_directory(home_.File("debt-notes.txt"));  // a directory in the way
  const json answer = Answer("notes.Note.UpdateNotesBody", R"(["lost"])");
  EXPECT_EQ(answer["result"], nullptr);
  // The wording of a failed write depends on the system, so only two things are checked: there is
  // a text, and it is not the bridge's own complaint about arguments, which would mean the call
  // never reached the notes.
  EXPECT_FALSE(answer["error"].get<std::string>().empty());
  EXPECT_FALSE(answer["error"].get<std::string>().starts_with("error parsing arguments"));
}

TEST_F(BoundObjectsTest, TwoNotesUpdatesInFlightEachSettle) {
  // Both messages are handed over before the executor is run by the test, so two calls are open at
  // once. Their ids must differ, as this is all that tells the answers apart.
  Send("one", "notes.Note.UpdateNotesBody", R"(["one"])");
  Send("two", "notes.Note.UpdateNotesBody", R"(["two"])");
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == 2; }));
  // A set, because the order in which the two settle is not part of the promise; it also shows a
  // call answered twice, as one id would then be missing.
  std::set<std::string> ids;
  for (const auto& text : sink_->answers) {
    const json answer = json::parse(text);
    EXPECT_EQ(answer["error"], "");
    ids.insert(answer["id"]);
  }
  EXPECT_EQ(ids, (std::set<std::string>{"one", "two"}));
}

TEST_F(BoundObjectsTest, PlannerAnswersAPlanAndRefusesABadRequest) {
  Answer("debt.Debt.CreateDebtItem", R"([0,1,"10000.00","200.00","200.00","12","Loan","Loan"])");
  const json answer = Answer("plan.Planner.Plan", R"(["{\"start\":\"2027-01\"}"])");
  EXPECT_EQ(answer["error"], "");
  // 12 % a year is 1 % a month, so 10000.00 paid off at 200.00 takes ln 2 / ln 1.01 = 69.7 months,
  // and the 70th payment is a smaller last one.
  EXPECT_EQ(json::parse(answer["result"].get<std::string>())["plan"]["months"], 70);
  EXPECT_EQ(Answer("plan.Planner.Plan", R"(["{\"strategy\":\"x\"}"])"),
            json::parse(R"({"id":"c","result":null,"error":"Unknown strategy: use avalanche, snowball, interest or custom."})"));
  // The plan above run backwards: 2032-10 is the 70th month counted from 2027-01. Seventy equal
  // payments would need only about 199.33, yet 200.00 is expected, which is also the debt's
  // monthly minimum.
  EXPECT_EQ(Answer("plan.Planner.BudgetFor", R"(["{\"start\":\"2027-01\"}","2032-10"])")["result"],
            R"({"budget":"200.00"})");
  const json calendar = Answer("plan.Planner.Calendar", R"(["{\"start\":\"2027-01\"}","{\"months\":2}"])");
  EXPECT_EQ(calendar["error"], "");
  // The UID is built from the debt's id and the month, here debt 1 in the second of the two months
  // asked for. The line must end in CR LF, as iCalendar requires.
  EXPECT_NE(calendar["result"].get<std::string>().find("UID:1-2027-02@tallowin\r\n"), std::string::npos);
  EXPECT_EQ(Answer("plan.Planner.Calendar", R"(["{}","{\"months\":0}"])")["error"],
            "The months must be a whole number from 1 to 120.");
}

// Requests put together at random from good and bad parts: every call settles with an
// answer that is a plan, or with a refusal, and the stored debts stay as they were.
TEST_F(BoundObjectsTest, RandomPlannerRequestsAlwaysSettle) {
  Answer("debt.Debt.CreateDebtItem", R"([0,1,"4820.55","120","200","22.99","Card","Credit Card"])");
  Answer("debt.Debt.CreateDebtItem", R"([0,2,"640","35","35","26.99","Store","Credit Card"])");
  // The total is no number, so the planner is also tried with a debt it cannot calculate. The
  // answers to these creates are not checked; the list read next is simply the state that must not
  // change.
  Answer("debt.Debt.CreateDebtItem", R"([0,3,"oops","1","1","1","Broken","Other"])");
  const json before = Debts();
  // Each list mixes usable values with wrong words, wrong types and null, so that a request can
  // fail in several fields at once.
  const std::vector<json> strategies = {"avalanche", "snowball", "interest", "custom", "nope", 3, nullptr};
  const std::vector<json> amounts = {"", "155", "400.50", "-3", "x", "1e30", 12, nullptr, json::array()};
  const std::vector<json> orders = {json::array({1, 2}), json::array({2, 1}), json::array({1}), json::array({1, 1, 2}),
                                    json::array({1, 2, 3}), json::array({9}), "1,2"};
  const std::vector<json> months = {0, 1, 12, 1200, 1201, -1, "2", 2.5};
  const std::vector<json> starts = {"2027-01", "2027-13", "", "1899-12", "9899-12", 2027, nullptr};
  // A fixed seed, and plain remainders instead of a distribution: the standard fixes the output of
  // mt19937 but not that of its distributions, so a failing round comes back the same with any
  // library.
  std::mt19937 random(7);
  const auto any = [&](const std::vector<json>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 400; ++round) {
    json request = json::object();
    // Three requests in four name a strategy; the other fields are present in about half of them,
    // so missing fields are covered as well as bad ones.
    if (random() % 4) request["strategy"] = any(strategies);
    if (random() % 2) request["budget"] = any(amounts);
    if (random() % 2) request["order"] = any(orders);
    if (random() % 2) request["extras"] = json::array({{{"month", any(months)}, {"amount", any(amounts)}}});
    if (random() % 2) request["start"] = any(starts);
    std::string text = request.dump();
    // One text in ten is cut at a random place. The + 1 lets the cut fall anywhere from 0, an
    // empty text, to the full length, which leaves it whole.
    if (random() % 10 == 0) text = text.substr(0, random() % (text.size() + 1));
    const bool budgetFor = random() % 3 == 0;
    // The text goes in as a string value and dump() escapes it, so even a cut request makes a
    // valid message and its fault is the planner's to find. The target month comes from the same
    // list as the starts and can be the number 2027, which does not fit the declared string.
    const json answer = budgetFor ? Answer("plan.Planner.BudgetFor", json::array({text, any(starts)}).dump())
                                  : Answer("plan.Planner.Plan", json::array({text}).dump());
    ASSERT_TRUE(answer.contains("error")) << text;
    // A refusal must not carry half a result beside its error.
    if (answer["error"] != "") {
      EXPECT_EQ(answer["result"], nullptr) << text;
      continue;
    }
    const json result = json::parse(answer["result"].get<std::string>());
    EXPECT_TRUE(budgetFor ? result.contains("budget") : result.contains("schedule")) << text;
  }
  // Covers all 400 rounds at once: planning only reads the debts.
  EXPECT_EQ(Debts(), before);
}

}  // namespace

namespace {

// Ledger entries through the bridge: the debt list and the plan see the new balance at once.
TEST_F(BoundObjectsTest, PaymentsChangeTheListThePlanAndTheHistory) {
  Answer("debt.Debt.CreateDebtItem", R"([0,1,"1000","100","100","0","Loan","Loan"])");
  // Taken once, so that the calls and the expected texts below share one date.
  const std::string today = base::DateText(base::LocalToday());
  const json estimate = Answer("ledger.Payments.Estimate", json::array({1, today}).dump());
  // Asked for the day the debt was stored: 0 days have passed, so the interest is 0.00. The
  // balance given as "1000" comes back with two decimals.
  EXPECT_EQ(json::parse(estimate["result"].get<std::string>()),
            json::parse(R"({"from":")" + today + R"(","days":0,"balance":"1000.00","rate":"0","rates":[],"interest":"0.00","deferredEnded":false})"));
  const json recorded = Answer("ledger.Payments.Record", json::array({1, "250", today}).dump());
  // Fatal, because the next line reads the result as a string and would throw on the null of a
  // refused call.
  ASSERT_EQ(recorded["error"], "");
  EXPECT_EQ(json::parse(recorded["result"].get<std::string>())["total"], "750.00");
  EXPECT_EQ(Debts()[0]["total"], "750.00");
  const json plan = Answer("plan.Planner.Plan", R"(["{\"start\":\"2027-01\"}"])");
  // 750.00 at 100 a month without interest: seven full payments leave 50.00 for the eighth. With
  // the old balance of 1000 it would be 10 months.
  EXPECT_EQ(json::parse(plan["result"].get<std::string>())["plan"]["months"], 8);
  const json history = json::parse(Answer("ledger.Payments.History", "[1]")["result"].get<std::string>());
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["balanceAfter"], "750.00");
  EXPECT_EQ(json::parse(Answer("ledger.Payments.Progress", "[]")["result"].get<std::string>())[0]["month"],
            today.substr(0, 7));
  const json charged = Answer("ledger.Payments.Post",
                              json::array({R"({"kind":"charge","debtId":1,"on":")" + today + R"(","amount":"5"})"}).dump());
  EXPECT_EQ(json::parse(charged["result"].get<std::string>())["total"], "755.00");
  // Undo takes the latest entry of the debt. The charge of 5 goes first, so the balance is 750.00
  // again.
  EXPECT_EQ(Answer("ledger.Payments.Undo", "[1]")["error"], "");
  // The refused payment must leave no entry behind: if it did, the next undo would take that one
  // back and the balance would not return to 1000.00.
  EXPECT_EQ(Answer("ledger.Payments.Record", R"([1,"1","9999-01-01"])")["error"], "The date 1 January 9999 is after today.");
  EXPECT_EQ(Answer("ledger.Payments.Undo", "[1]")["error"], "");
  EXPECT_EQ(Debts()[0]["total"], "1000.00");
  // A debt stored today missed nothing last month; a dismissal answers the list again.
  const int year = std::stoi(today.substr(0, 4));
  const int month = std::stoi(today.substr(5, 2));
  // January goes back to December of the year before. Otherwise the zero is needed up to month 10,
  // because the month written is one less: 10 gives "09", 11 gives "10".
  const std::string lastMonth = month == 1 ? std::to_string(year - 1) + "-12"
                                           : today.substr(0, 5) + (month <= 10 ? "0" : "") + std::to_string(month - 1);
  const json missed = Answer("ledger.Payments.Missed", "[]");
  ASSERT_EQ(missed["error"], "");
  EXPECT_EQ(json::parse(missed["result"].get<std::string>()), json({{"month", lastMonth}, {"missed", json::array()}}));
  // Compared as text with the earlier answer: dismissing a debt that is not on the list changes
  // nothing in it.
  EXPECT_EQ(Answer("ledger.Payments.Dismiss", json::array({1, lastMonth}).dump())["result"], missed["result"]);
  EXPECT_EQ(Answer("ledger.Payments.Dismiss", R"([1,"x"])")["error"], "The month \"x\" is not a month written YYYY-MM.");
}

}  // namespace

namespace {

// A statement file read through the bridge for a debt: its bytes in base64, nothing written.
TEST_F(BoundObjectsTest, StatementsAreReadThroughTheBridgeWithoutWriting) {
  Answer("debt.Debt.CreateDebtItem", R"([0,1,"1000","100","100","0","Visa","Credit Card"])");
  const json before = Debts();
  // "!Type:CCard\nD12/14/2026\nT-3.00\nPCaf\xE9\n^\n", the payee in Windows-1252.
  const json read = Answer("ledger.Statements.Read", R"([1,"card.qif","IVR5cGU6Q0NhcmQKRDEyLzE0LzIwMjYKVC0zLjAwClBDYWbpCl4K","{}"])");
  ASSERT_EQ(read["error"], "");
  const json statement = json::parse(read["result"].get<std::string>());
  // The expected name is UTF-8. The single byte E9 of the file is not valid UTF-8 by itself, so it
  // has to be converted before it can go into a JSON answer.
  EXPECT_EQ(statement["accounts"][0]["lines"][0]["name"], "Caf\u00e9");
  EXPECT_EQ(statement["accounts"][0]["lines"][0]["amount"], "-3.00");
  // The refusal speaks of OFX although there is no content to tell the format by, so the file name
  // decides which reader is used.
  EXPECT_EQ(Answer("ledger.Statements.Read", R"([1,"card.ofx","","{}"])")["error"],
            "This file is not an OFX statement: it is empty.");
  // Reading is only a preview: neither the debt nor its history may show the -3.00.
  EXPECT_EQ(Debts(), before);
  EXPECT_EQ(json::parse(Answer("ledger.Payments.History", "[1]")["result"].get<std::string>()).size(), 0u);
}

}  // namespace

namespace {

// The backups through the bridge, in the data folder of the home: made, listed, restored into
// the debt service's next answer, a delete undone, everything exported and imported.
TEST_F(BoundObjectsTest, BackupsAreMadeRestoredAndUndoneThroughTheBridge) {
  const bool windows = base::CurrentPlatform() == base::Platform::Windows;
  // Both folders are moved into the temporary home before the first backup call, so the backups
  // land where the test can look for them and the user's own folders stay out of it.
  EnvironmentVariable data(windows ? "LOCALAPPDATA" : "XDG_DATA_HOME", home_.File("data"));
  EnvironmentVariable config(windows ? "APPDATA" : "XDG_CONFIG_HOME", home_.File("config"));
  Answer("debt.Debt.CreateDebtItem", R"([0,5,"900.00","25","50","6","Car","Auto Loan"])");
  EXPECT_EQ(Answer("backup.Backups.List", "[]")["result"], "[]");
  const json made = Answer("backup.Backups.Make", "[]");
  ASSERT_EQ(made["error"], "") << made;
  const json entry = json::parse(made["result"].get<std::string>());
  EXPECT_EQ(entry["reason"], "asked");
  EXPECT_EQ(entry["debts"], 1);
  EXPECT_TRUE(std::filesystem::is_directory(
      base::NativePath(home_.File("data/tallowin/backups/" + entry["name"].get<std::string>()))));
  // Make and List must describe a backup with the same fields, so the entry can be compared whole.
  EXPECT_EQ(json::parse(Answer("backup.Backups.List", "[]")["result"].get<std::string>()), json::array({entry}));

  // Added after the backup was made, so the restore has to remove it again: two debts before, one
  // after.
  Answer("debt.Debt.CreateDebtItem", R"([0,5,"100.00","25","50","6","Gym","Other"])");
  ASSERT_EQ(Debts().size(), 2u);
  const json restored = Answer("backup.Backups.Restore", json::array({entry["name"]}).dump());
  ASSERT_EQ(restored["error"], "") << restored;
  // A restore first backs up the present state and hands that entry back as "before", so the
  // restore can itself be taken back.
  EXPECT_EQ(json::parse(restored["result"].get<std::string>())["before"]["reason"], "before restore");
  ASSERT_EQ(Debts().size(), 1u);
  EXPECT_EQ(Debts()[0]["name"], "Car");
  // The name comes from the page and is joined to a folder, so one that climbs out of it is
  // refused before anything is replaced.
  EXPECT_EQ(Answer("backup.Backups.Restore", R"(["../../debt.db"])")["error"],
            "\"../../debt.db\" is not the name of a backup: it leads out of the backups folder. Nothing was restored.");

  // Read from the list after the restore instead of assumed, as the calls below need the id the
  // debt has now.
  const int64_t car = Debts()[0]["id"];
  const json posted = Answer("ledger.Payments.Post",
                             json::array({R"({"kind":"payment","debtId":)" + std::to_string(car) +
                                          R"(,"on":")" + base::DateText(base::LocalToday()) + R"(","amount":"100"})"}).dump());
  ASSERT_EQ(posted["error"], "") << posted;
  // The text "null" inside a string: no deleted debt is waiting to be brought back. A real JSON
  // null would stand for a call without a value.
  EXPECT_EQ(Answer("backup.Backups.Deleted", "[]")["result"], "null");
  Answer("debt.Debt.DeleteDebtItem", "[" + std::to_string(car) + "]");
  EXPECT_TRUE(Debts().empty());
  // The count of 1 is the payment posted above, so the deleted debt is remembered together with
  // its ledger.
  EXPECT_EQ(json::parse(Answer("backup.Backups.Deleted", "[]")["result"].get<std::string>()),
            json({{"id", car}, {"name", "Car"}, {"entries", 1}}));
  const json undone = Answer("backup.Backups.UndoDelete", "[" + std::to_string(car) + "]");
  ASSERT_EQ(undone["error"], "") << undone;
  // 900.00 less the payment of 100. The balance after the payment comes back, not the one the
  // backup held.
  EXPECT_EQ(json::parse(undone["result"].get<std::string>())["total"], "800.00");
  EXPECT_EQ(Debts().size(), 1u);
  EXPECT_EQ(Answer("backup.Backups.Problem", "[]")["result"], "null");

  const json exported = Answer("backup.Backups.Export", "[]");
  ASSERT_EQ(exported["error"], "");
  // Stored after the export, so that the import has something to remove: it replaces the debts and
  // does not add to them.
  Answer("debt.Debt.CreateDebtItem", R"([0,5,"100.00","25","50","6","Gym","Other"])");
  const json imported = Answer("backup.Backups.Import", json::array({exported["result"]}).dump());
  ASSERT_EQ(imported["error"], "") << imported;
  EXPECT_EQ(json::parse(imported["result"].get<std::string>())["debts"], 1);
  EXPECT_EQ(Debts().size(), 1u);
  // Exporting again gives the same text to the last character, so nothing was lost on the way in,
  // and the export can hold nothing that changes from one call to the next.
  EXPECT_EQ(Answer("backup.Backups.Export", "[]")["result"], exported["result"]);
  EXPECT_EQ(Answer("backup.Backups.Import", R"(["{\"format\":\"other\"}"])")["error"],
            "This file is not a Tallowin export: its format is \"other\", not \"tallowin-export\".");
}

}  // namespace
