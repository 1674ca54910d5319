// Requests and answers as JSON text: every refusal in plain words, the answer's shape.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/plan/plan_fixtures.hpp"

namespace {

using nlohmann::json;
using plan_test::Bill;

// A month index is the year times 12 plus the month counted from 0, so December 2026 is 24312 + 11
// = 24323 and January 2027 is 24324. It is also the start expected for a request that names none.
const plan::MonthIndex kDecember2026 = 2026 * 12 + 11;

// A and B are the debts that owe something, with minimums of 10.00 + 5.00 = 15.00. Paid stays in
// the answer with a zero balance, and its stored minimum of 5 counts for nothing. Broken has a
// total that cannot be read, so it ends up among the skipped ones.
plan::Portfolio TwoDebts() {
  return plan::ReadPortfolio({Bill(3, "A", "100", "12", "10", "20"), Bill(5, "B", "50", "0", "5", "25"),
                              Bill(8, "Paid", "0", "0", "5", "5"), Bill(9, "Broken", "x", "0", "5")});
}

TEST(PlanRequest, BadRequestsAreRefusedWithWhatIsWrong) {
  const std::string manyExtras = [] {
    json extras = json::array();
    for (int i = 0; i < 1201; ++i) extras.push_back({{"month", 1}, {"amount", "1"}});
    return json{{"extras", extras}}.dump();
  }();
  // The months run from 1 to 1201 so that no two steps clash, yet the last is itself out of range.
  // The refusal about the count has to win over the one about month 1201.
  const std::string manySteps = [] {
    json steps = json::array();
    for (int i = 1; i <= 1201; ++i) steps.push_back({{"month", i}, {"budget", "100"}});
    return json{{"budgetSteps", steps}}.dump();
  }();
  // Bounds are tried one step outside: months 0 and 1201, percents 0 and 100.000001. A month of
  // 2127-01 on a plan from 2027-01 is payment 100 * 12 + 1 = 1201, one too many. Two budget
  // changes clash even when both lie before the start, and 2027-06 clashes with payment 2 of a
  // plan from 2027-05 because both forms mean the same month. Debt 9 was skipped on reading, so an
  // order cannot name it.
  const struct {
    std::string request;
    std::string refusal;
  } cases[] = {
      {"not json", "The request is not a JSON object."},
      {"[1,2]", "The request is not a JSON object."},
      {R"({"strategy":"fastest"})", "Unknown strategy: use avalanche, snowball, interest or custom."},
      {R"({"strategy":"minimums"})", "Unknown strategy: use avalanche, snowball, interest or custom."},
      {R"({"strategy":7})", "Unknown strategy: use avalanche, snowball, interest or custom."},
      {R"({"budget":"lots"})", "The budget is not a number."},
      {R"({"budget":"-1"})", "The budget is negative."},
      {R"({"budget":"1e20"})", "The budget is too large."},
      {R"({"budget":true})", "The budget must be an amount such as \"500.00\"."},
      {R"({"budget":"1"})", "The budget of 1.00 is 14.00 short of the minimum payments, which add up to 15.00."},
      {R"({"extras":[{"month":1,"amount":"-5"}]})", "An extra payment's amount is negative."},
      {R"({"extras":[{"month":1,"amount":"five"}]})", "An extra payment's amount is not a number."},
      {R"({"extras":[{"month":0,"amount":"5"}]})", "An extra payment's month must be a whole number from 1 to 1200."},
      {R"({"extras":[{"month":1201,"amount":"5"}]})", "An extra payment's month must be a whole number from 1 to 1200."},
      {R"({"extras":[{"month":"3","amount":"5"}]})", "An extra payment's month must be a whole number from 1 to 1200."},
      {R"({"extras":[{"month":2.5,"amount":"5"}]})", "An extra payment's month must be a whole number from 1 to 1200."},
      {R"({"extras":[{"amount":"5"}]})", "Each extra payment needs a \"month\" and an \"amount\"."},
      {R"({"extras":{"month":1}})", "\"extras\" must be a list of {\"month\",\"amount\"}."},
      {manyExtras, "There are more than 1,200 extra payments."},
      {R"({"strategy":"custom"})", "A custom order needs \"order\", a list of debt ids."},
      {R"({"strategy":"custom","order":[3]})", "The order leaves out B."},
      {R"({"strategy":"custom","order":[3,5,3]})", "The order names A twice."},
      {R"({"strategy":"custom","order":[3,5,4]})", "The order names 4, which is no debt of the plan."},
      {R"({"strategy":"custom","order":[3,5,9]})", "The order names 9, which is no debt of the plan."},
      {R"({"strategy":"custom","order":[3,"5"]})", "The order must list debt ids (whole numbers)."},
      {R"({"start":"2027-13"})", "The start must be a month written YYYY-MM."},
      {R"({"start":"27-01"})", "The start must be a month written YYYY-MM."},
      {R"({"start":"2027-1x"})", "The start must be a month written YYYY-MM."},
      {R"({"start":202701})", "The start must be a month written YYYY-MM."},
      {R"({"terms":[]})", "\"terms\" must be an object keyed by debt id."},
      {R"({"terms":{"card":{}}})", "The terms are keyed by debt id: \"card\" is not a whole number."},
      {R"({"terms":{"3.5":{}}})", "The terms are keyed by debt id: \"3.5\" is not a whole number."},
      {R"({"terms":{"":{}}})", "The terms are keyed by debt id: \"\" is not a whole number."},
      {R"({"terms":{"3":true}})", "The terms of debt 3: they must be an object."},
      {R"({"terms":{"3":{"minimum":{"percent":"0"}}}})", "The terms of debt 3: the minimum's percent must be more than 0 and at most 100."},
      {R"({"terms":{"3":{"minimum":{"percent":"100.000001"}}}})", "The terms of debt 3: the minimum's percent must be more than 0 and at most 100."},
      {R"({"terms":{"3":{"minimum":{"percent":"-2"}}}})", "The terms of debt 3: the minimum's percent is negative."},
      {R"({"terms":{"3":{"minimum":{"percent":"two"}}}})", "The terms of debt 3: the minimum's percent is not a number."},
      {R"({"terms":{"3":{"minimum":{"floor":"25"}}}})", "The terms of debt 3: the minimum needs a \"percent\"."},
      {R"({"terms":{"3":{"minimum":{"percent":"2","floor":"-25"}}}})", "The terms of debt 3: the minimum's floor is negative."},
      {R"({"terms":{"3":{"minimum":{"percent":"2","plusInterest":"yes"}}}})", "The terms of debt 3: \"plusInterest\" must be true or false."},
      {R"({"terms":{"3":{"minimum":"2%"}}})", "The terms of debt 3: \"minimum\" must be an object with a \"percent\"."},
      {R"({"terms":{"3":{"intro":{"rate":"-1","months":12}}}})", "The terms of debt 3: the intro rate is negative."},
      {R"({"terms":{"3":{"intro":{"rate":"0","months":0}}}})", "The terms of debt 3: the intro's months must be a whole number from 1 to 1200."},
      {R"({"terms":{"3":{"intro":{"rate":"0","months":1201}}}})", "The terms of debt 3: the intro's months must be a whole number from 1 to 1200."},
      {R"({"terms":{"3":{"intro":{"rate":"0"}}}})", "The terms of debt 3: the intro's months must be a whole number from 1 to 1200."},
      {R"({"terms":{"3":{"intro":{"months":12,"deferred":1}}}})", "The terms of debt 3: \"deferred\" must be true or false."},
      {R"({"terms":{"3":{"leftOut":"true"}}})", "The terms of debt 3: \"leftOut\" must be true or false."},
      {R"({"budgetSteps":{"month":1}})", "\"budgetSteps\" must be a list of {\"month\",\"budget\"}."},
      {R"({"budgetSteps":[{"month":3}]})", "Each budget change needs a \"month\" and a \"budget\"."},
      {R"({"budgetSteps":[{"month":0,"budget":"5"}]})", "A budget change's month must be a whole number from 1 to 1200."},
      {R"({"budgetSteps":[{"month":1201,"budget":"5"}]})", "A budget change's month must be a whole number from 1 to 1200."},
      {R"({"budgetSteps":[{"month":3,"budget":"-5"}]})", "A budget change's budget is negative."},
      {R"({"budgetSteps":[{"month":7,"budget":"50"},{"month":3,"budget":"60"},{"month":7,"budget":"70"}]})",
       "There are two budget changes from payment 7."},
      {manySteps, "There are more than 1,200 budget changes."},
      {R"({"extras":[{"month":"2027-3","amount":"5"}]})", "An extra payment's month must be a whole number from 1 to 1200."},
      {R"({"start":"2027-01","extras":[{"month":"2127-01","amount":"5"}]})",
       "An extra payment's month must be a whole number from 1 to 1200."},
      {R"({"budgetSteps":[{"month":"March","budget":"5"}]})", "A budget change's month must be a whole number from 1 to 1200."},
      {R"({"start":"2027-05","budgetSteps":[{"month":"2027-02","budget":"50"},{"month":"2027-02","budget":"60"}]})",
       "There are two budget changes from February 2027."},
      {R"({"start":"2027-05","budgetSteps":[{"month":"2027-06","budget":"50"},{"month":2,"budget":"60"}]})",
       "There are two budget changes from payment 2."},
      {R"({"terms":{"3":{"intro":{"rate":"0","until":"2027"}}}})", "The terms of debt 3: the intro's \"until\" must be a month written YYYY-MM."},
      {R"({"terms":{"3":{"intro":{"rate":"0","until":12}}}})", "The terms of debt 3: the intro's \"until\" must be a month written YYYY-MM."},
      {R"({"schedule":"payments"})", "\"schedule\" must be \"full\", \"balances\" or \"series\"."},
      {R"({"schedule":true})", "\"schedule\" must be \"full\", \"balances\" or \"series\"."},
  };
  for (const auto& c : cases) {
    const auto [answer, status] = plan::PlanAnswer(TwoDebts(), c.request, kDecember2026);
    // Messages are compared whole, so rewording a refusal in the planner means changing this table
    // too. The request is cut to 80 characters because the lists of 1201 entries would flood the
    // failure output.
    EXPECT_EQ(status.message(), c.refusal) << c.request.substr(0, 80);
    EXPECT_EQ(answer, "") << c.request.substr(0, 80);
  }
}

TEST(PlanRequest, TheAnswerCarriesThePlanTheDebtsTheScheduleAndTheComparison) {
  const auto [text, status] = plan::PlanAnswer(
      TwoDebts(), R"({"strategy":"custom","budget":"60","order":[5,8,3],"extras":[{"month":2,"amount":"0.5"}],"start":"2027-11"})",
      kDecember2026);
  // ASSERT stops the test here, since a refusal's empty text would make json::parse throw.
  ASSERT_TRUE(status.ok()) << status.message();
  const json answer = json::parse(text);
  EXPECT_EQ(answer["strategy"], "custom");
  EXPECT_EQ(answer["budget"], "60.00");
  EXPECT_EQ(answer["start"], "2027-11");
  // Month 1 pays B's 50.00 and A's minimum of 10.00, leaving A 101.00 - 10.00 = 91.00. Month 2
  // adds 0.91 and pays 60.50, leaving 31.41. Month 3 adds 0.31 and pays the last 31.72. Interest
  // is 1.00 + 0.91 + 0.31 = 2.22, and paid is the 150.00 owed plus that.
  EXPECT_EQ(answer["plan"], json::parse(R"({"months":3,"debtFree":"2028-01","interest":"2.22","paid":"152.22"})"));
  // Paying only the minimums clears A in 11 months and B in 10, so the least payment that
  // clears either within 36 months is its minimum.
  EXPECT_EQ(answer["debts"], json::parse(R"([{"id":3,"name":"A","payoffMonth":3,"interest":"2.22","rank":2,
        "minimumsOnly":{"months":11,"paid":"105.90"},"in36":{"payment":"10.00","paid":"105.90"}},
      {"id":5,"name":"B","payoffMonth":1,"interest":"0.00","rank":1,
        "minimumsOnly":{"months":10,"paid":"50.00"},"in36":{"payment":"5.00","paid":"50.00"}},
      {"id":8,"name":"Paid","payoffMonth":0,"interest":"0.00","rank":null,
        "minimumsOnly":{"months":0,"paid":"0.00"},"in36":{"payment":"0.00","paid":"0.00"}}])"));
  // The size is asserted because answer is const: for a const nlohmann array an index past the end
  // is undefined behaviour, not a null.
  ASSERT_EQ(answer["schedule"].size(), 3u);
  EXPECT_EQ(answer["schedule"][0], json::parse(R"({"month":1,"date":"2027-11","payments":["10.00","50.00","0.00"],
      "interest":["1.00","0.00","0.00"],"balances":["91.00","0.00","0.00"]})"));
  EXPECT_EQ(answer["schedule"][1]["payments"], json::parse(R"(["60.50","0.00","0.00"])"));
  EXPECT_EQ(answer["schedule"][2]["date"], "2028-01");
  // items() walks a json object in key order, so the names come out sorted and the expected list
  // must be alphabetical.
  std::vector<std::string> compared;
  for (const auto& [name, summary] : answer["compare"].items()) compared.push_back(name);
  EXPECT_EQ(compared, (std::vector<std::string>{"avalanche", "current", "custom", "interest", "minimums", "snowball"}));
  // Paying the minimums takes as long as the slower debt, A with 11 months, so the end is 2027-11
  // plus 10 months. Paid is 105.90 + 50.00 = 155.90, the sum of the two minimumsOnly amounts
  // above.
  EXPECT_EQ(answer["compare"]["minimums"], json::parse(R"({"months":11,"debtFree":"2028-09","interest":"5.90","paid":"155.90"})"));
  EXPECT_EQ(answer["warnings"], json::array());
  EXPECT_EQ(answer["skipped"], json::parse(R"([{"id":9,"name":"Broken","text":"the total is not a number"}])"));
  EXPECT_EQ(answer["leftOut"], json::array());
}

TEST(PlanRequest, TermsAndBudgetStepsAreReadAndUnknownIdsIgnored) {
  // The ids -4 and 70 match no debt and pass without a word, whereas a key that is not a whole
  // number is refused. Debt 5 is left out, so neither its 50.00 balance nor its 5.00 minimum
  // enters the plan.
  const auto [text, status] = plan::PlanAnswer(
      TwoDebts(),
      R"({"budget":"60","start":"2027-01","terms":{"3":{"minimum":{"percent":"10","floor":"12.5","plusInterest":true},
          "intro":{"rate":"0","months":2,"deferred":true}},"5":{"leftOut":true},"-4":{"leftOut":true},"70":{}},
          "budgetSteps":[{"month":2,"budget":"20"}]})",
      kDecember2026);
  ASSERT_TRUE(status.ok()) << status.message();
  const json answer = json::parse(text);
  EXPECT_EQ(answer["leftOut"], json::parse(R"([{"id":5,"name":"B"}])"));
  // A alone: month 1 at 0%, minimum max(12.50, 10.00 + 0) = 12.50, the budget of 60.00 leaves
  // 40.00. Month 2 (budget 20.00): 40.00, minimum 12.50, all 20.00 paid: 20.00. Month 3: the
  // deferred 1.00 + 0.40 (12% on 100.00 and 40.00) makes 21.40 + 0.21 interest = 21.61, of
  // which 20.00 is paid. Month 4: 1.61 + 0.02 interest, paid.
  EXPECT_EQ(answer["schedule"][0]["payments"], json::parse(R"(["60.00","0.00"])"));
  EXPECT_EQ(answer["schedule"][2]["interest"], json::parse(R"(["1.61","0.00"])"));
  // The payments are 60.00 + 20.00 + 20.00 + 1.63 = 101.63, A's 100.00 plus 1.63 interest. The
  // budget change of month 2 holds for the months after it too, which is why month 3 pays 20.00
  // and not 60.00.
  EXPECT_EQ(answer["plan"], json::parse(R"({"months":4,"debtFree":"2027-04","interest":"1.63","paid":"101.63"})"));
}

// The plan's answer to `request`, failing the test when it is refused.
json AnswerTo(const std::string& request) {
  const auto [text, status] = plan::PlanAnswer(
      plan::ReadPortfolio({Bill(3, "Card", "3000", "24", "60", "100"), Bill(5, "Loan", "2000", "9", "80", "80")}),
      request, kDecember2026);
  // EXPECT is used because gtest's ASSERT macros return without a value and so need a void
  // function. After a refusal a null json goes back, which keeps json::parse away from the empty
  // text.
  EXPECT_TRUE(status.ok()) << status.message() << " for " << request;
  return status.ok() ? json::parse(text) : json();
}

// Choices may name a calendar month or count payments from the start; both forms of the same
// months make the same plan, and a plan that starts later finds the dated ones where they fall.
TEST(PlanRequest, DatedMonthsAreThePaymentsTheyFallIn) {
  // The start month is payment 1, so the count is the distance in months plus 1: 2027-03 from
  // 2026-11 is 4 + 1 = 5. An intro until 2027-12 on a plan from 2027-12 lasts 1 month. That row
  // also has the budget change before the extra payment.
  const struct {
    const char* start;
    const char* dated;  // extra, budget change and the intro's last month
    int extra, step, intro;  // the same as payments counted from the start
  } cases[] = {
      {"2027-01", R"("2027-03","2027-07","2027-12")", 3, 7, 12},
      {"2027-05", R"("2027-06","2027-09","2027-12")", 2, 5, 8},
      {"2027-12", R"("2028-02","2028-01","2027-12")", 3, 2, 1},
      {"2026-11", R"("2027-03","2027-07","2027-12")", 5, 9, 14},
  };
  for (const auto& c : cases) {
    // extra and step are put in as raw JSON, a quoted month or a bare number, while intro brings
    // its own key because the two forms use different ones, until and months. The four closing
    // braces end intro, debt 3, terms and the request.
    const auto request = [&](const std::string& extra, const std::string& step, const std::string& intro) {
      return std::string(R"({"budget":"250","start":")") + c.start + R"(","extras":[{"month":)" + extra +
             R"(,"amount":"400"}],"budgetSteps":[{"month":)" + step + R"(,"budget":"500"}],)" +
             R"("terms":{"3":{"intro":{"rate":"0",)" + intro + "}}}}";
    };
    const json dated = json::parse(std::string("[") + c.dated + "]");
    const json fromDates = AnswerTo(request(dated[0].dump(), dated[1].dump(), R"("until":)" + dated[2].dump()));
    const json fromPayments = AnswerTo(request(std::to_string(c.extra), std::to_string(c.step),
                                               R"("months":)" + std::to_string(c.intro)));
    EXPECT_EQ(fromDates, fromPayments) << c.start;
    // Without the choices the plan is another: the dated ones were used.
    EXPECT_NE(fromDates["plan"], AnswerTo(std::string(R"({"budget":"250","start":")") + c.start + "\"}")["plan"]);
  }
}

// Choices dated before the plan's start: a past extra is left out, the latest past budget
// change applies from the start (a change at the start itself wins over it), an intro whose
// last month is past is no more.
TEST(PlanRequest, MonthsBeforeTheStartAreLeftOutAppliedFromItOrOver) {
  // The object is left open: each case adds its own members and the closing brace, so a lone }
  // stands for a request without further choices.
  const std::string start = R"({"budget":"250","start":"2027-05")";
  // From 2027-05, 2027-06 is payment 2 and 2027-08 is payment 4. Of the changes dated January and
  // March the later one, 500, sets the budget from payment 1, and 900 is never used. The deferred
  // intro that ended in 2027-04 equals no terms at all, so no deferred interest is charged for it.
  // An intro until the start month itself still covers payment 1.
  const struct {
    std::string dated, same;
  } cases[] = {
      {R"(,"extras":[{"month":"2027-04","amount":"400"},{"month":"2027-06","amount":"10"}]})",
       R"(,"extras":[{"month":2,"amount":"10"}]})"},
      {R"(,"budgetSteps":[{"month":"2027-01","budget":"900"},{"month":"2027-03","budget":"500"},{"month":"2027-08","budget":"300"}]})",
       R"(,"budgetSteps":[{"month":1,"budget":"500"},{"month":4,"budget":"300"}]})"},
      {R"(,"budgetSteps":[{"month":"2027-03","budget":"500"},{"month":"2027-05","budget":"400"}]})",
       R"(,"budgetSteps":[{"month":1,"budget":"400"}]})"},
      {R"(,"terms":{"3":{"intro":{"rate":"0","until":"2027-04","deferred":true}}}})", "}"},
      {R"(,"terms":{"3":{"intro":{"rate":"0","until":"2027-05"}}}})", R"(,"terms":{"3":{"intro":{"rate":"0","months":1}}}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerTo(start + c.dated), AnswerTo(start + c.same)) << c.dated;
}

// The balances-only schedule is the full one without the payments and interest of each month.
TEST(PlanRequest, ABalancesOnlyScheduleLeavesTheRestOfTheAnswerAsItIs) {
  const std::string request = R"({"budget":"60","extras":[{"month":2,"amount":"0.5"}],"start":"2027-11")";
  const auto [fullText, fullStatus] = plan::PlanAnswer(TwoDebts(), request + "}", kDecember2026);
  const auto [shortText, shortStatus] =
      plan::PlanAnswer(TwoDebts(), request + R"(,"schedule":"balances"})", kDecember2026);
  ASSERT_TRUE(fullStatus.ok() && shortStatus.ok()) << fullStatus.message() << shortStatus.message();
  json full = json::parse(fullText);
  const json balancesOnly = json::parse(shortText);
  for (json& month : full["schedule"]) {
    month.erase("payments");
    month.erase("interest");
  }
  EXPECT_EQ(balancesOnly, full);
  // No strategy is named, so avalanche applies: A gets 60.00 less B's minimum of 5.00 and goes
  // from 101.00 to 46.00, B from 50.00 to 45.00.
  EXPECT_EQ(balancesOnly["schedule"][0], json::parse(R"({"month":1,"date":"2027-11","balances":["46.00","45.00","0.00"]})"));
  const auto [named, namedStatus] = plan::PlanAnswer(TwoDebts(), request + R"(,"schedule":"full"})", kDecember2026);
  EXPECT_EQ(named, fullText);
}

TEST(PlanRequest, DefaultsAndAWarningInTheAnswer) {
  // Interest of 24% a year is 2% a month, 20.00 on 1000.00, so paying 15.00 a month lets the
  // balance grow and the debt is never paid off.
  const auto [text, status] =
      plan::PlanAnswer(plan::ReadPortfolio({Bill(1, "Card <1>", "1000", "24", "15", "15")}), "{}", kDecember2026);
  ASSERT_TRUE(status.ok()) << status.message();
  const json answer = json::parse(text);
  EXPECT_EQ(answer["strategy"], "avalanche");
  EXPECT_EQ(answer["budget"], "15.00");
  EXPECT_EQ(answer["start"], "2026-12");
  EXPECT_EQ(answer["plan"]["months"], nullptr);
  EXPECT_EQ(answer["plan"]["debtFree"], nullptr);
  EXPECT_EQ(answer["debts"][0]["payoffMonth"], nullptr);
  // A plan without an end is cut off at 1200 months, the same limit the request's months have.
  EXPECT_EQ(answer["schedule"].size(), 1200u);
  // covers is the payment that just meets the first month's interest, 1000.00 * 2% = 20.00.
  EXPECT_EQ(answer["warnings"][0]["covers"], "20.00");
  // The level payment that clears the debt in 60 months is 20.00 / (1 - 1.02^-60) = 20.00 / 0.6952
  // = 28.77.
  EXPECT_EQ(answer["warnings"][0]["inSixtyMonths"], "28.77");
  EXPECT_EQ(answer["warnings"][0]["name"], "Card <1>");
  EXPECT_FALSE(answer["warnings"][1].contains("covers"));
}

// The first month's minimums the answer gives are the least budget the planner takes: the
// interest (at the intro rate, if any) is added first, then the fixed minimum (no more than
// is due) or the percent of the balance with its floor.
TEST(PlanRequest, TheFirstMonthsMinimumsAreTheLeastBudget) {
  // A percent minimum is taken from the balance after interest: 1000.00 at 18% adds 15.00, and 3%
  // of 1015.00 is 30.45. For 2000.00 at 24% the interest is 40.00, so 1% of 2040.00 plus 40.00
  // gives 60.40. With 500.00 at 20%, 2% of 508.33 is 10.17 and the floor of 25.00 decides. The
  // stored minimum of 99 in these rows must play no part once a percent is given.
  const struct {
    const char* name;
    debt::GoBill bill;
    const char* terms;
    const char* minimums;
  } cases[] = {
      {"the fixed minimum", Bill(1, "A", "1000", "12", "25"), "{}", "25.00"},
      {"the fixed minimum, no more than is due", Bill(1, "A", "10", "12", "25"), "{}", "10.10"},
      {"2% or 25.00 where the floor decides", Bill(1, "A", "500", "20", "99"),
       R"({"1":{"minimum":{"percent":"2","floor":"25","plusInterest":false}}})", "25.00"},
      {"3% of 1,015.00", Bill(1, "A", "1000", "18", "99"),
       R"({"1":{"minimum":{"percent":"3","floor":"0","plusInterest":false}}})", "30.45"},
      {"1% plus interest", Bill(1, "A", "2000", "24", "99"),
       R"({"1":{"minimum":{"percent":"1","floor":"25","plusInterest":true}}})", "60.40"},
      {"1% plus the intro interest of 0", Bill(1, "A", "2000", "24", "99"),
       R"({"1":{"minimum":{"percent":"1","floor":"0","plusInterest":true},"intro":{"rate":"0","months":12}}})",
       "20.00"},
  };
  for (const auto& c : cases) {
    const plan::Portfolio portfolio = plan::ReadPortfolio({c.bill, Bill(2, "Paid", "0", "0", "5")});
    const std::string terms = std::string(R"(,"terms":)") + c.terms + "}";
    // At the largest budget the planner reads, as the page asks after a refusal.
    const auto [text, status] = plan::PlanAnswer(portfolio, R"({"budget":"100000000000.00","budgetSteps":[])" + terms, kDecember2026);
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.message();
    const std::string minimums = json::parse(text)["firstMonth"]["minimums"];
    EXPECT_EQ(minimums, c.minimums) << c.name;
    // A cent less is refused, short of that sum.
    const std::string less = plan::CentsText(*plan::ReadCents(minimums) - 1);
    const auto [refused, shortStatus] = plan::PlanAnswer(portfolio, R"({"budget":")" + less + "\"" + terms, kDecember2026);
    EXPECT_EQ(shortStatus.message(), "The budget of " + less + " is 0.01 short of the minimum payments, which add up to " +
                                    minimums + ".")
        << c.name;
  }
}

// The slider's neighbouring budgets in one call: each answer is the one the single call gives
// at that budget, and a budget the single call refuses is null.
TEST(PlansAnswer, EachBudgetsAnswerIsTheSingleAnswerAtIt) {
  // The request already has a budget of 999, which each listed budget must replace. The single
  // calls below append a second budget member, so they count on the later of two equal keys being
  // read; at 999 no budget would be refused.
  const std::string request =
      R"({"extras":[{"month":2,"amount":"0.5"}],"budgetSteps":[{"month":3,"budget":"70"}],"start":"2027-11",)"
      R"("schedule":"series","budget":"999")";
  const std::string listed = R"(["60","1",61.5,"0.01","60","500"])";
  const auto [text, status] = plan::PlansAnswer(TwoDebts(), request + "}", listed, kDecember2026);
  ASSERT_TRUE(status.ok()) << status.message();
  const json answers = json::parse(text);
  ASSERT_EQ(answers.size(), 6u);
  int refused = 0;
  for (size_t at = 0; at < answers.size(); ++at) {
    const std::string budget = json::parse(listed)[at].dump();
    const auto [single, singleStatus] =
        plan::PlanAnswer(TwoDebts(), request + R"(,"budget":)" + budget + "}", kDecember2026);
    if (singleStatus.ok()) {
      EXPECT_EQ(answers[at], json::parse(single)) << budget;
    } else {
      // null keeps the place of a refused budget, so the answers stay lined up with the list.
      EXPECT_TRUE(answers[at].is_null()) << budget;
      ++refused;
    }
  }
  EXPECT_EQ(refused, 2);  // "1" and "0.01" are short of the minimums
  EXPECT_EQ(answers[0], answers[4]);
  EXPECT_NE(answers[0], answers[5]);
  // An empty list is a valid one and gives an empty list, not a refusal.
  EXPECT_EQ(plan::PlansAnswer(TwoDebts(), request + "}", "[]", kDecember2026).first, "[]");
}

TEST(PlansAnswer, ABadListOrRequestIsRefusedWhole) {
  std::string tooMany = "[";
  for (size_t at = 0; at <= plan::kMaxBudgetsAsked; ++at) tooMany += at ? ",\"60\"" : "\"60\"";
  tooMany += "]";
  // One bad entry refuses the whole list, unlike an amount that reads well but falls short of the
  // minimums, which gives null in its place. These malformed lists share one message.
  for (const std::string& budgets : {std::string("{}"), std::string("\"60\""), std::string("[\"x\"]"),
                                     std::string("[\"-1\"]"), std::string("[[60]]"), std::string("[60"),
                                     std::string("[null]"), tooMany}) {
    const auto [text, status] = plan::PlansAnswer(TwoDebts(), "{}", budgets, kDecember2026);
    EXPECT_EQ(status.message(), "The budgets must be a list of at most 64 amounts.") << budgets;
    EXPECT_EQ(text, "") << budgets;
  }
  EXPECT_EQ(plan::PlansAnswer(TwoDebts(), R"({"strategy":"x"})", "[\"60\"]", kDecember2026).second.message(),
            "Unknown strategy: use avalanche, snowball, interest or custom.");
  // Dropping the closing bracket and cutting at the last comma removes one entry, which leaves
  // exactly kMaxBudgetsAsked, the largest list taken.
  tooMany.pop_back();
  EXPECT_TRUE(plan::PlansAnswer(TwoDebts(), "{}", tooMany.substr(0, tooMany.rfind(',')) + "]", kDecember2026).second.ok());
}

TEST(BudgetFor, AnswersTheBudgetOrSaysWhatIsWrong) {
  const plan::Portfolio loan = plan::ReadPortfolio({Bill(1, "Loan", "10000.00", "12", "200.00")});
  // Being debt-free in the start month means a single payment: 10000.00 plus 1% interest, 100.00,
  // is 10100.00.
  EXPECT_EQ(plan::BudgetAnswer(loan, R"({"start":"2027-01"})", "2027-01", kDecember2026).first,
            R"({"budget":"10100.00"})");
  // The request's budget is still read although the answer works one out, so a bad one is refused.
  EXPECT_EQ(plan::BudgetAnswer(loan, R"({"start":"2027-01","budget":"nonsense"})", "2027-01", kDecember2026)
                .second.message(),
            "The budget is not a number.");
  for (const char* month : {"2027", "2027-00", "", "2027-01-01"}) {
    EXPECT_EQ(plan::BudgetAnswer(loan, "{}", month, kDecember2026).second.message(),
              "The debt-free month must be written YYYY-MM.");
  }
  // With no debts there is nothing to pay, so the answer is 0.00 and not a refusal.
  EXPECT_EQ(plan::BudgetAnswer(plan::ReadPortfolio({}), "{}", "2030-01", kDecember2026).first, R"({"budget":"0.00"})");
}

}  // namespace
