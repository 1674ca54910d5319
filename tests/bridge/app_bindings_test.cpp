// The program's bound objects behind the real bridge, on a temporary HOME.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app_settings.hpp"
#include "shell/bridge/bridge.hpp"
#include "tests/bridge/bridge_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using nlohmann::json;

// Sends calls through the bridge to the objects the program registers. The member order matters:
// the temporary home comes first, so the stores are created while it is in force, and `bridge_`
// comes last, so it is destroyed while the objects and the executor it works with still exist.
class AppBindingsTest : public testing::Test {
 protected:
  AppBindingsTest() {
    // The table is filled here and then moved into the bridge, so registration has to be finished
    // before the bridge is built.
    shell::bridge::BindingTable table;
    app::RegisterBoundObjects(table, *debts_, note_, planner_);
    bridge_ = std::make_unique<shell::bridge::Bridge>(std::move(table), executor_);
  }

  // The message is pasted together without escaping: `id` and `method` must need none, and
  // `params` must already be JSON text.
  void Send(const std::string& id, const std::string& method, const std::string& params) {
    bridge_->HandleMessage(R"({"id":")" + id + R"(","method":")" + method + R"(","params":)" + params + "}", sink_);
  }

  // Notes the number of answers, sends, and runs the executor until there is one more. It then
  // takes the last answer without looking at its id, so no other call may be in flight. On a
  // timeout it gives a null value instead of reading an answer that did not come.
  json Answer(const std::string& method, const std::string& params) {
    const size_t before = sink_->answers.size();
    Send("c", method, params);
    EXPECT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() > before; }));
    return sink_->answers.size() > before ? json::parse(sink_->answers.back()) : json();
  }

  json Debts() { return Answer("debt.Debt.RetrieveDebts", "[]")["result"]; }

  TempHome home_;
  std::unique_ptr<debt::Debt> debts_ = debt::NewDebt("debt");
  notes::Note note_{"debt-notes", ""};
  // The planner is built on the same debt store that is bound, so `debts_` has to be declared
  // above it.
  plan::Planner planner_{*debts_};
  bridge_test::QueueExecutor executor_;
  std::shared_ptr<bridge_test::CollectingSink> sink_ = std::make_shared<bridge_test::CollectingSink>();
  std::unique_ptr<shell::bridge::Bridge> bridge_;
};

TEST_F(AppBindingsTest, BindsEveryOperationOfTheThreeObjectsInOrder) {
  const json description = json::parse(bridge_->DescriptionJson());
  std::vector<std::string> names;
  // Walks namespace, type and operation. The JSON library keeps object keys sorted, so the names
  // come out in alphabetical order whatever order they were registered in.
  for (const auto& [space, types] : description.items()) {
    for (const auto& [type, operations] : types.items()) {
      for (const auto& [operation, about] : operations.items()) names.push_back(about["name"]);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"debt.Debt.CreateDebtItem", "debt.Debt.DeleteDebtItem",
                                             "debt.Debt.RetrieveDebts", "debt.Debt.UpdateDebtItem",
                                             "notes.Note.ReadNotes", "notes.Note.Save", "notes.Note.UpdateNotesBody",
                                             "notes.Note.UpdateNotesTitle", "plan.Planner.BudgetFor", "plan.Planner.Plan",
                                             "plan.Planner.ReadChoices", "plan.Planner.SaveChoices"}));
  EXPECT_EQ(description["debt"]["Debt"]["CreateDebtItem"]["params"],
            json::parse(R"(["int64","int64","string","string","string","string","string","string"])"));
  EXPECT_EQ(description["plan"]["Planner"]["BudgetFor"]["params"], json::parse(R"(["string","string"])"));
  EXPECT_EQ(description["plan"]["Planner"]["Plan"]["results"], json::parse(R"(["string","error"])"));
  EXPECT_EQ(description["plan"]["Planner"]["SaveChoices"]["results"], json::parse(R"(["error"])"));
}

TEST_F(AppBindingsTest, AnEmptyStoreGivesAnEmptyArray) {
  EXPECT_EQ(Answer("debt.Debt.RetrieveDebts", "[]"), json::parse(R"({"id":"c","result":[],"error":""})"));
}

TEST_F(AppBindingsTest, ACreateWithoutIdStoresTheDebtUnderIdentityOne) {
  // The arguments are id, due day, total, monthly minimum, monthly actual, interest, name and
  // type, which is not the order of the fields in the stored record. The null id counts as "none
  // given", and the first record gets 1.
  const json created =
      Answer("debt.Debt.CreateDebtItem", R"([null,31,"100.5","10","20","4.5","Visa & Co","Credit Card"])");
  EXPECT_EQ(created, json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Debts(), json::parse(R"([{"id":1,"dueDay":31,"name":"Visa & Co","type":"Credit Card","total":"100.5",
                                      "monthlyMin":"10","monthlyActual":"20","interest":"4.5"}])"));
  // Parsing turns the escape back into "&", so the raw answer is searched to see that it was
  // written escaped.
  EXPECT_NE(sink_->answers.back().find("Visa \\u0026 Co"), std::string::npos);
}

TEST_F(AppBindingsTest, BadArgumentsAreRejectedAndNothingIsStored) {
  // Three cases put 5.5, "" or "5" where the whole-number due day belongs; the last puts the
  // number 2 where text is expected. Numbers and strings are not converted into each other.
  for (const auto* params : {R"([null,5.5,"1","1","1","1","n","t"])", R"([null,"","1","1","1","1","n","t"])",
                             R"([null,"5","1","1","1","1","n","t"])", R"([null,1,2,"1","1","1","n","t"])"}) {
    const std::string error = Answer("debt.Debt.CreateDebtItem", params)["error"];
    EXPECT_TRUE(error.starts_with("error parsing arguments: ")) << params << " gave " << error;
  }
  EXPECT_EQ(Answer("debt.Debt.CreateDebtItem", R"([null,1,"1","1","1","1","n"])")["error"],
            "error parsing arguments: received 7 arguments to method 'debt.Debt.CreateDebtItem', expected 8");
  // A null still counts as one argument, so it is too many for an operation that takes none.
  EXPECT_EQ(Answer("debt.Debt.RetrieveDebts", "[null]")["error"],
            "error parsing arguments: received 1 arguments to method 'debt.Debt.RetrieveDebts', expected 0");
  EXPECT_EQ(Debts(), json::array());
}

TEST_F(AppBindingsTest, UpdateAndDeleteReachTheStore) {
  // The id 0 works like null: the record gets identity 1, which the update and the delete then
  // use.
  Answer("debt.Debt.CreateDebtItem", R"([0,1,"1","1","1","1","a","t"])");
  EXPECT_EQ(Answer("debt.Debt.UpdateDebtItem", R"([1,2,"9","9","9","9","b","t"])")["error"], "");
  EXPECT_EQ(Debts()[0]["name"], "b");
  EXPECT_EQ(Answer("debt.Debt.DeleteDebtItem", "[1]")["error"], "");
  EXPECT_EQ(Debts(), json::array());
}

TEST_F(AppBindingsTest, NotesSettleAsTheirStatusSays) {
  // Reading empty notes gives the string "", while operations that return just a status settle
  // with a null result.
  EXPECT_EQ(Answer("notes.Note.ReadNotes", "[]"), json::parse(R"({"id":"c","result":"","error":""})"));
  EXPECT_EQ(Answer("notes.Note.UpdateNotesBody", R"(["first line"])"),
            json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Answer("notes.Note.Save", "[]"), json::parse(R"({"id":"c","result":null,"error":""})"));
  EXPECT_EQ(Answer("notes.Note.ReadNotes", "[]")["result"], "first line");
}

TEST_F(AppBindingsTest, AFailedNotesSaveIsRejectedWithItsText) {
  // The notes file cannot be written while a directory has its name, which makes the save fail.
  std::filesystem::create_directory(home_.File("debt-notes.txt"));  // a directory in the way
  const json answer = Answer("notes.Note.UpdateNotesBody", R"(["lost"])");
  EXPECT_EQ(answer["result"], nullptr);
  EXPECT_FALSE(answer["error"].get<std::string>().empty());
  // The text has to come from the save itself, not from the decoding of the arguments.
  EXPECT_FALSE(answer["error"].get<std::string>().starts_with("error parsing arguments"));
}

TEST_F(AppBindingsTest, TwoNotesUpdatesInFlightEachSettle) {
  Send("one", "notes.Note.UpdateNotesBody", R"(["one"])");
  Send("two", "notes.Note.UpdateNotesBody", R"(["two"])");
  ASSERT_TRUE(executor_.RunUntil([&] { return sink_->answers.size() == 2; }));
  // The two calls may finish in either order, so the ids are compared as a set.
  std::set<std::string> ids;
  for (const auto& text : sink_->answers) {
    const json answer = json::parse(text);
    EXPECT_EQ(answer["error"], "");
    ids.insert(answer["id"]);
  }
  EXPECT_EQ(ids, (std::set<std::string>{"one", "two"}));
}

}  // namespace
