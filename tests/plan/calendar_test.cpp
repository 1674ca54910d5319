// Due dates and the calendar export: the due-day rules, the plan's first month with its due
// dates, the iCalendar text parsed back with libical, stable UIDs and refused options.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "backend/debt/go_bill_json.hpp"
#include "backend/plan/calendar.hpp"
#include "backend/plan/due_date.hpp"
#include "tests/plan/calendar_exports.hpp"
#include "tests/plan/plan_fixtures.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using nlohmann::json;
using plan::Strategy;
using plan_test::Bill;
using plan_test::PlanOf;
using plan_test::RequestFor;

// The export time is passed in rather than read from a clock, so DTSTAMP can be compared exactly.
constexpr std::time_t kExportTime = 1'830'000'000;  // 2027-12-28 13:20:00 UTC
constexpr const char* kExportStamp = "20271228T132000Z";

// The Due Day a legacy record's "due" text becomes when it is imported.
int64_t ImportedDueDay(const std::string& due) {
  base::Status dueStatus = base::Status::Ok();
  return debt::ConvertOldDebtItem({"Name", "Type", "", "1", "1", due, "1"}, dueStatus).DueDay;
}

// Takes the bill by value and returns the changed copy, so a bill and its due day can be written
// in one expression.
debt::GoBill DueOn(debt::GoBill bill, int64_t dueDay) {
  bill.DueDay = dueDay;
  return bill;
}

// A due day from 1 to 31 is cut to the month's length, so day 31 in April gives the 30th. The leap
// years include both century rules: 2000 has a 29 February, 2100 does not. Outside 1 to 31 there
// is no date, and INT64_MAX would reveal a narrowing to a smaller type before the range check.
TEST(DueDate, FallsOnTheDueDayOrTheMonthsLastDay) {
  struct Case {
    const char* month;
    int64_t dueDay;
    const char* date;  // nullptr: no date
  } const cases[] = {
      {"2027-04", 31, "2027-04-30"},  {"2027-04", 30, "2027-04-30"},  {"2027-01", 31, "2027-01-31"},
      {"2027-01", 1, "2027-01-01"},   {"2028-02", 29, "2028-02-29"},  {"2028-02", 30, "2028-02-29"},
      {"2028-02", 31, "2028-02-29"},  {"2027-02", 28, "2027-02-28"},  {"2027-02", 29, "2027-02-28"},
      {"2027-02", 30, "2027-02-28"},  {"2027-02", 31, "2027-02-28"},  {"2100-02", 29, "2100-02-28"},
      {"2000-02", 29, "2000-02-29"},  {"2027-12", 15, "2027-12-15"},  {"2027-04", 0, nullptr},
      {"2027-04", 32, nullptr},       {"2027-04", -3, nullptr},       {"2027-04", INT64_MAX, nullptr},
      {"2027-04", ImportedDueDay("abc"), nullptr},                     {"2027-04", ImportedDueDay("12"), "2027-04-12"},
  };
  for (const Case& c : cases) {
    const std::optional<plan::Date> date = plan::DueDate(*plan::ReadMonth(c.month), c.dueDay);
    if (c.date == nullptr) {
      EXPECT_FALSE(date.has_value()) << c.month << " day " << c.dueDay;
    } else {
      ASSERT_TRUE(date.has_value()) << c.month << " day " << c.dueDay;
      EXPECT_EQ(plan::DateText(*date), c.date) << c.month << " day " << c.dueDay;
    }
  }
}

// An all-day event needs the following day as its end, so this step has to be right at the ends of
// months and years and around 29 February.
TEST(DueDate, TheNextDayCrossesMonthsAndYears) {
  const std::pair<plan::Date, const char*> cases[] = {
      {{2027, 4, 30}, "2027-05-01"}, {{2027, 12, 31}, "2028-01-01"}, {{2028, 2, 28}, "2028-02-29"},
      {{2028, 2, 29}, "2028-03-01"}, {{2027, 2, 28}, "2027-03-01"},  {{2027, 6, 14}, "2027-06-15"},
  };
  for (const auto& [date, next] : cases) EXPECT_EQ(plan::DateText(plan::NextDay(date)), next);
}

// Start 2028-01 (a leap year), no interest, the budget is the sum of the minimums:
// Card pays 100.00 three times on day 31, Phone 25.00 twice on day 5, Gym 50.00 twice with
// no due day, Old is paid already.
std::vector<debt::GoBill> Bills() {
  return {DueOn(Bill(1, "Card", "300", "0", "100"), 31), DueOn(Bill(2, "Phone", "50", "0", "25"), 5),
          DueOn(Bill(3, "Gym", "100", "0", "50"), 0), DueOn(Bill(4, "Old", "0", "0", "10"), 10)};
}

// The budget is in cents: 17500 is 100.00 + 25.00 + 50.00, with Old's minimum left out because
// nothing is owed on it. No money is left above the minimums, so each payment is simply the
// minimum. A larger budget makes the plan pay debts off sooner.
plan::Plan MadePlan(std::vector<debt::GoBill> bills = Bills(), plan::Cents budget = 17500) {
  return PlanOf(bills, RequestFor(Strategy::Avalanche, budget, "2028-01"));
}

TEST(PaymentsDue, OneMonthsPaymentsByDateWithTheUndatedLast) {
  const plan::Plan made = MadePlan();
  std::vector<std::tuple<int64_t, std::string, plan::Cents, plan::Cents>> listed;
  // payment.debt is a position in the portfolio's debts, not an id, so the id is looked up through
  // it. A payment without a date is listed as "none".
  for (const plan::DuePayment& payment : plan::PaymentsDue(made, 2)) {
    listed.emplace_back(made.portfolio.debts[payment.debt].id, payment.due ? plan::DateText(*payment.due) : "none",
                        payment.amount, payment.balanceAfter);
  }
  // Months count from 1, so this is February. Phone's second 25.00 clears it, Card has 300 - 200 =
  // 100.00 left and falls on the 29th, and Gym is cleared but comes last because it has no date.
  EXPECT_EQ(listed, (decltype(listed){{2, "2028-02-05", 2500, 0}, {1, "2028-02-29", 10000, 10000}, {3, "none", 5000, 0}}));
  EXPECT_EQ(plan::PaymentsDue(made, 3).size(), 1u);  // Card's last payment alone
  // The plan ends with month 3. A month past the end, or month 0, gives an empty list and not an
  // error.
  EXPECT_TRUE(plan::PaymentsDue(made, 4).empty());
  EXPECT_TRUE(plan::PaymentsDue(made, 0).empty());
}

// Unlike the calendar export, the plan's answer keeps the undated Gym, with a null due date, so
// the total still covers the whole month. When nothing is owed the month is still there, with an
// empty list and zero sums.
TEST(PaymentsDue, TheAnswerCarriesTheFirstMonth) {
  const json answer = json::parse(plan::EncodePlan(MadePlan()));
  EXPECT_EQ(answer["firstMonth"], json::parse(R"({"date":"2028-01","payments":[
      {"id":2,"name":"Phone","due":"2028-01-05","amount":"25.00"},
      {"id":1,"name":"Card","due":"2028-01-31","amount":"100.00"},
      {"id":3,"name":"Gym","due":null,"amount":"50.00"}],"total":"175.00","minimums":"175.00"})"));
  const json nothingOwed = json::parse(plan::EncodePlan(MadePlan({Bill(4, "Old", "0", "0", "10")}, 0)));
  EXPECT_EQ(nothingOwed["firstMonth"], json::parse(R"({"date":"2028-01","payments":[],"total":"0.00","minimums":"0.00"})"));
}

// The calendar read back by libical.
struct ParsedEvent {
  // libical's values are copied into strings, so an event stays usable after the parsed calendar
  // is freed.
  std::string start, end, summary, description, stamp;
  int sequence = -1;  // -1: none written
  std::vector<std::string> alarms;  // "ACTION TRIGGER DESCRIPTION"
};

struct ParsedCalendar {
  std::map<std::string, std::string> properties;  // of the VCALENDAR itself
  std::map<std::string, ParsedEvent> events;      // by UID
  // The map sorts its events by UID and would fold a repeated UID into one entry. This list keeps
  // the written order and any repeat.
  std::vector<std::string> order;                 // UIDs as written
};

// The getter is passed in so that start and end share the check. A value with a time of day yields
// "not a date", which fails the comparison with the expected day: payments must be all-day events.
std::string DateOf(icalproperty* property, icaltimetype (*get)(const icalproperty*)) {
  const icaltimetype time = get(property);
  return time.is_date ? icaltime_as_ical_string(time) : std::string("not a date");
}

ParsedEvent ReadEvent(icalcomponent* event) {
  ParsedEvent read;
  read.start = DateOf(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY), icalproperty_get_dtstart);
  read.end = DateOf(icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY), icalproperty_get_dtend);
  read.summary = icalcomponent_get_summary(event);
  read.description = icalcomponent_get_description(event);
  read.stamp = icaltime_as_ical_string(icalcomponent_get_dtstamp(event));
  // libical answers 0 for an event without a SEQUENCE, which would look the same as a written 0.
  // Asking for the property first keeps -1 for the missing case.
  if (icalcomponent_get_first_property(event, ICAL_SEQUENCE_PROPERTY) != nullptr) {
    read.sequence = icalcomponent_get_sequence(event);
  }
  // libical keeps the position of such a loop inside the component being walked. The body
  // therefore asks only the alarm for its parts and starts no second walk over the event's
  // components, which would move this loop.
  for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); alarm != nullptr;
       alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
    icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    read.alarms.push_back(std::string(icalproperty_get_value_as_string(action)) + " " +
                          icalproperty_get_value_as_string(trigger) + " " + icalcomponent_get_description(alarm));
  }
  return read;
}

// Throws when the text is not a calendar, which gtest reports as a failure of the running test.
// The unique_ptr frees the whole component tree on every way out, including the throw.
ParsedCalendar Parse(const std::string& text) {
  std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> calendar(icalparser_parse_string(text.c_str()),
                                                                    icalcomponent_free);
  if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) throw std::runtime_error("no VCALENDAR");
  ParsedCalendar parsed;
  for (icalproperty* property = icalcomponent_get_first_property(calendar.get(), ICAL_ANY_PROPERTY);
       property != nullptr; property = icalcomponent_get_next_property(calendar.get(), ICAL_ANY_PROPERTY)) {
    // Properties are keyed by name, so of several with one name the last is kept.
    parsed.properties[icalproperty_get_property_name(property)] = icalproperty_get_value_as_string(property);
  }
  for (icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
       event != nullptr; event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
    const std::string uid = icalcomponent_get_uid(event);
    parsed.order.push_back(uid);
    parsed.events[uid] = ReadEvent(event);
  }
  return parsed;
}

// Default options mean twelve months, a reminder three days ahead and amounts in US dollars.
std::string Calendar(const plan::Plan& made, plan::CalendarOptions options = {}, std::time_t at = kExportTime) {
  return plan::EncodeCalendar(made, options, at);
}

TEST(CalendarExport, EveryDatedPaymentIsAnAllDayEventWithItsAmountAndReminder) {
  // Five events come from four debts: Card has three, Phone two, Gym none for want of a due day,
  // and Old none because it is paid. Only Gym counts as left out.
  const ParsedCalendar parsed = Parse(Calendar(MadePlan()));
  EXPECT_EQ(parsed.properties.at("PRODID"), "-//Tallowin//Debt payments//EN");
  EXPECT_EQ(parsed.properties.at("VERSION"), "2.0");
  EXPECT_EQ(parsed.properties.at("X-TALLOWIN-LEFT-OUT"), "1");
  EXPECT_EQ(parsed.properties.at("X-WR-CALDESC"),
            "Planned debt payments from Tallowin, Avalanche strategy, starting January 2028. "
            "1 debt without a due day is left out.");
  // Events run month by month and by date within a month, so Phone on the 5th comes before Card on
  // the 31st although Card has the lower id.
  EXPECT_EQ(parsed.order, (std::vector<std::string>{"2-2028-01@tallowin", "1-2028-01@tallowin", "2-2028-02@tallowin",
                                                    "1-2028-02@tallowin", "1-2028-03@tallowin"}));
  struct Expected {
    const char* uid;
    const char* start;
    const char* end;
    const char* summary;
    const char* balance;
    const char* due;  // as the reminder says it
  } const expected[] = {
      {"2-2028-01@tallowin", "20280105", "20280106", "Pay Phone $25.00", "$25.00", "5 January 2028"},
      {"1-2028-01@tallowin", "20280131", "20280201", "Pay Card $100.00", "$200.00", "31 January 2028"},
      {"2-2028-02@tallowin", "20280205", "20280206", "Pay Phone $25.00", "$0.00", "5 February 2028"},
      {"1-2028-02@tallowin", "20280229", "20280301", "Pay Card $100.00", "$100.00", "29 February 2028"},
      {"1-2028-03@tallowin", "20280331", "20280401", "Pay Card $100.00", "$0.00", "31 March 2028"},
  };
  // The end date is exclusive in iCalendar, hence one day after the start: 29 February ends on 1
  // March. Card's balance falls 200.00, 100.00, 0.00, and the alarm repeats the summary with the
  // date written out, three days ahead.
  for (const Expected& want : expected) {
    const ParsedEvent& event = parsed.events.at(want.uid);
    EXPECT_EQ(event.start, want.start) << want.uid;
    EXPECT_EQ(event.end, want.end) << want.uid;
    EXPECT_EQ(event.summary, want.summary) << want.uid;
    EXPECT_EQ(event.description, std::string("Balance after this payment: ") + want.balance + "\nStrategy: Avalanche");
    EXPECT_EQ(event.stamp, kExportStamp);
    EXPECT_EQ(event.alarms, std::vector<std::string>{"DISPLAY -P3D " + std::string(want.summary) + ", due " + want.due});
  }
}

// Checks the raw text, because a parser may accept line ends and lengths that the format does not
// allow. The 200-letter name is there to force folding.
TEST(CalendarExport, TheTextIsWellFormedICalendar) {
  const std::string text = Calendar(MadePlan({DueOn(Bill(1, std::string(200, 'x'), "300", "0", "100"), 3)}));
  EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  // The line breaks on both sides make each search match a complete line.
  EXPECT_NE(text.find("\r\nDTSTART;VALUE=DATE:20280103\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nDTEND;VALUE=DATE:20280104\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nTRIGGER:-P3D\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nDTSTAMP:" + std::string(kExportStamp) + "\r\n"), std::string::npos);
  std::istringstream lines(text);
  size_t count = 0;
  // getline removes the line feed and leaves the carriage return, which is why the length is
  // checked less one. The empty check has to stop the test first, as back() needs a character.
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r') << "every line ends in CRLF";
    EXPECT_LE(line.size() - 1, 75u) << "folded at 75 octets: " << line;
  }
  // The loop passes without checking anything if there are no lines, so the number of lines is
  // checked as well.
  EXPECT_GT(count, 20u);
}

// The names hold the characters iCalendar text must escape (comma, semicolon, backslash, line
// break), multi-byte characters around the folding point, and right-to-left text. An error in
// escaping, or a fold that loses bytes, changes the name read back.
TEST(CalendarExport, NamesSurviveTheRoundTripExactly) {
  const std::vector<std::string> names = {
      "Shop, Inc; \"Big\" \\ back\\slash",
      "Two\nlines",
      "Card 💳 with emoji 🏠🚗 and a long tail to be folded somewhere in the middle of all of this 💳💳💳",
      "بطاقة الائتمان — קופת חולים",
  };
  std::vector<debt::GoBill> bills;
  for (size_t i = 0; i < names.size(); ++i) bills.push_back(DueOn(Bill(static_cast<int64_t>(i + 1), names[i], "100", "0", "100"), 7));
  // The budget of 400.00 pays all four debts of 100.00 in the first month. The options ask for one
  // month and a reminder two days ahead.
  const ParsedCalendar parsed = Parse(Calendar(MadePlan(bills, 40000), {1, 2}));
  for (size_t i = 0; i < names.size(); ++i) {
    const ParsedEvent& event = parsed.events.at(std::to_string(i + 1) + "-2028-01@tallowin");
    EXPECT_EQ(event.summary, "Pay " + names[i] + " $100.00");
    EXPECT_EQ(event.alarms, std::vector<std::string>{"DISPLAY -P2D Pay " + names[i] + " $100.00, due 7 January 2028"});
  }
}

// The page hands the user's money format with the options: summaries, descriptions and
// reminders write the amounts in it.
TEST(CalendarExport, AmountsAreWrittenInTheMoneyFormatGiven) {
  plan::CalendarOptions options;
  ASSERT_TRUE(plan::ReadCalendarOptions(R"({"months":12,"remindDays":3,"money":{"prefix":"","suffix":"\u00a0€",
      "negativePrefix":"-","negativeSuffix":"\u00a0€","group":".","decimal":",","groups":[3,3],"minimumGrouping":1}})",
                                        options));
  // 1234.50 less the budget of 1000.00 leaves 234.50, which is the balance after the first payment
  // and the whole of the second. With a minimum grouping of 1 even the four-digit 1.000,00 gets
  // its separator.
  const ParsedCalendar parsed = Parse(Calendar(MadePlan({DueOn(Bill(1, "Car", "1234.5", "0", "1000"), 9)}, 100000), options));
  const ParsedEvent& first = parsed.events.at("1-2028-01@tallowin");
  EXPECT_EQ(first.summary, "Pay Car 1.000,00\u00a0€");
  EXPECT_EQ(first.description, "Balance after this payment: 234,50\u00a0€\nStrategy: Avalanche");
  EXPECT_EQ(first.alarms, std::vector<std::string>{"DISPLAY -P3D Pay Car 1.000,00\u00a0€, due 9 January 2028"});
  EXPECT_EQ(parsed.events.at("1-2028-02@tallowin").summary, "Pay Car 234,50\u00a0€");
  // Left out, or null, the amounts are US dollars.
  for (const char* text : {"{}", R"({"money":null})"}) {
    // options still holds the euro format from above, so this also shows that reading options
    // without a money format puts the dollars back.
    ASSERT_TRUE(plan::ReadCalendarOptions(text, options));
    EXPECT_EQ(Parse(Calendar(MadePlan({DueOn(Bill(1, "Car", "1234.5", "0", "1000"), 9)}, 100000), options))
                  .events.at("1-2028-01@tallowin").summary,
              "Pay Car $1,000.00");
  }
}

TEST(CalendarOptions, AMoneyFormatIsRefusedUnlessWhole) {
  const json good = json::parse(R"({"prefix":"CHF ","suffix":"","negativePrefix":"CHF-","negativeSuffix":"",
      "group":"’","decimal":".","groups":[3,2],"minimumGrouping":2})");
  plan::CalendarOptions options;
  ASSERT_TRUE(plan::ReadCalendarOptions(json{{"money", good}}.dump(), options));
  EXPECT_EQ(options.money.prefix, "CHF ");
  EXPECT_EQ(options.money.group, "’");
  // The first number in "groups" is the size of the group next to the decimal sign, the second
  // that of the groups further left. Different values, 3 and 2, would show the two being swapped.
  EXPECT_EQ(std::make_tuple(options.money.primaryGroup, options.money.secondaryGroup, options.money.minimumGrouping),
            std::make_tuple(3, 2, 2));
  // Makes a full options text from the good format with one key replaced, so each refusal has a
  // single cause. A discarded JSON value stands for "remove the key", since null would be a value
  // of its own.
  const auto with = [&](const char* key, const json& value) {
    json money = good;
    if (value.is_discarded()) money.erase(key);
    else money[key] = value;
    return json{{"money", money}}.dump();
  };
  const json missing = json::value_t::discarded;
  // Covers a missing key, a wrong type, a text of 17 bytes, control characters, an empty decimal
  // sign, and numbers just outside their range: group sizes of 0 and 10, a minimum grouping of 0
  // and 5.
  const std::string bad[] = {
      with("prefix", missing),     with("prefix", 1),          with("suffix", std::string(17, 'x')),
      with("group", "\n"),         with("negativeSuffix", "\x7f"), with("decimal", ""),
      with("decimal", missing),    with("groups", json::array({3})), with("groups", json::array({0, 3})),
      with("groups", json::array({3, 10})), with("groups", "3,3"), with("minimumGrouping", 0),
      with("minimumGrouping", 5),  with("minimumGrouping", missing), R"({"money":"de-DE"})", R"({"money":[]})",
  };
  for (const std::string& text : bad) {
    EXPECT_TRUE(plan::ReadCalendarOptions(text, options).message().starts_with("The money format must give"))
        << text;
  }
  // The accepted neighbour of the 17-byte case above, which fixes the limit from both sides.
  EXPECT_TRUE(plan::ReadCalendarOptions(with("suffix", std::string(16, 'x')), options)) << "16 bytes is the most";
}

TEST(CalendarExport, TheOptionsLimitTheMonthsAndTheReminders) {
  const plan::Plan made = MadePlan();
  const ParsedCalendar oneMonth = Parse(Calendar(made, {1, 0}));
  // One month gives only January's two dated payments, and 0 days of warning writes no alarm at
  // all, rather than one on the day itself.
  EXPECT_EQ(oneMonth.order, (std::vector<std::string>{"2-2028-01@tallowin", "1-2028-01@tallowin"}));
  for (const auto& [uid, event] : oneMonth.events) EXPECT_TRUE(event.alarms.empty()) << uid;
  // Up to 120 months may be asked for, but the events end with Card's last payment in March.
  EXPECT_EQ(Parse(Calendar(made, {120, 14})).order.size(), 5u) << "it stops once the plan is debt-free";
  EXPECT_EQ(Parse(Calendar(made, {120, 14})).events.at("1-2028-03@tallowin").alarms[0].substr(0, 13),
            "DISPLAY -P14D");
  // Old has a due day and owes nothing, so it has no event and is not counted as left out either.
  // The description then drops its last sentence.
  const ParsedCalendar none = Parse(Calendar(MadePlan({Bill(4, "Old", "0", "0", "10")}, 0)));
  EXPECT_TRUE(none.events.empty());
  EXPECT_EQ(none.properties.at("X-TALLOWIN-LEFT-OUT"), "0");
  EXPECT_EQ(none.properties.at("X-WR-CALDESC"),
            "Planned debt payments from Tallowin, Avalanche strategy, starting January 2028.");
  // Day 40 is treated like day 0: both debts have payments but no date, so the calendar is empty
  // and the count is 2, with the plural wording.
  const ParsedCalendar twoLeftOut = Parse(Calendar(MadePlan({DueOn(Bill(1, "A", "10", "0", "10"), 0),
                                                             DueOn(Bill(2, "B", "10", "0", "10"), 40)}, 2000)));
  EXPECT_TRUE(twoLeftOut.events.empty());
  EXPECT_EQ(twoLeftOut.properties.at("X-TALLOWIN-LEFT-OUT"), "2");
  EXPECT_NE(twoLeftOut.properties.at("X-WR-CALDESC").find(" 2 debts without a due day are left out."),
            std::string::npos);
}

// A later export of a changed plan updates the events of an earlier one: the same debt and
// month give the same UID, whatever the time of export or the amounts.
TEST(CalendarExport, AReExportKeepsTheUids) {
  const ParsedCalendar first = Parse(Calendar(MadePlan()));
  // Exported 40 days later, the same plan has the same UIDs in the same order; only the stamp
  // differs.
  const ParsedCalendar again = Parse(Calendar(MadePlan(), {}, kExportTime + 86400 * 40));
  EXPECT_EQ(again.order, first.order);
  EXPECT_NE(again.events.at("1-2028-01@tallowin").stamp, first.events.at("1-2028-01@tallowin").stamp);
  // 275.00 is 100.00 above the minimums, and the extra goes to Card: 200.00 in January, the last
  // 100.00 in February, and no event in March. The shared months keep their UIDs although the
  // amounts changed.
  const ParsedCalendar bigger = Parse(Calendar(MadePlan(Bills(), 27500)));  // Card first, paid off sooner
  EXPECT_EQ(bigger.events.at("1-2028-01@tallowin").summary, "Pay Card $200.00");
  EXPECT_EQ(bigger.events.at("1-2028-02@tallowin").summary, "Pay Card $100.00");
  EXPECT_EQ(bigger.events.count("1-2028-03@tallowin"), 0u);
  EXPECT_EQ(bigger.events.at("2-2028-01@tallowin").start, first.events.at("2-2028-01@tallowin").start);
}

// The planner's export follows the ledger: this month's payment of a debt with a payment
// dated in it is left out, and an event's SEQUENCE, kept in debt.db, grows only when its day
// or amount moved since the last export.
TEST(CalendarExport, ASecondExportKeepsItsUidsAndGrowsTheSequenceOfWhatChanged) {
  test_support::LogCapture quiet;
  // Has to exist before ExportTwice runs, which opens debt.db in the home in force at that moment.
  TempHome home;
  const calendar_exports::Exports exports = calendar_exports::ExportTwice();
  ASSERT_EQ(exports.error, "");
  const ParsedCalendar first = Parse(exports.first);
  const ParsedCalendar second = Parse(exports.second);
  // The debts get ids in the order they are created: 1 is Card, 2 Phone and 3 Loan. Phone's 50.00
  // lasts two months, so March has only Loan and Card.
  EXPECT_EQ(first.order, (std::vector<std::string>{"2-2028-01@tallowin", "3-2028-01@tallowin", "1-2028-01@tallowin",
                                                   "2-2028-02@tallowin", "3-2028-02@tallowin", "1-2028-02@tallowin",
                                                   "3-2028-03@tallowin", "1-2028-03@tallowin"}));
  // A new event is written with SEQUENCE 0; an event without one would read as -1 and fail here.
  for (const auto& [uid, event] : first.events) EXPECT_EQ(event.sequence, 0) << uid;
  // Phone's January payment is recorded (and pays it off); Card's due day moved; Loan's last
  // month takes what Phone no longer needs.
  const std::vector<std::tuple<std::string, std::string, std::string, int>> expected = {
      {"3-2028-01@tallowin", "20280115", "Pay Loan $100.00", 0}, {"1-2028-01@tallowin", "20280128", "Pay Card $100.00", 1},
      {"3-2028-02@tallowin", "20280215", "Pay Loan $100.00", 0}, {"1-2028-02@tallowin", "20280228", "Pay Card $125.00", 1},
      {"3-2028-03@tallowin", "20280315", "Pay Loan $150.00", 1}, {"1-2028-03@tallowin", "20280328", "Pay Card $75.00", 1},
  };
  std::vector<std::tuple<std::string, std::string, std::string, int>> written;
  // Going through the written order checks the order, days, amounts and sequences in one
  // comparison. In February Card takes Phone's 25.00 and pays 125.00; in March it needs only
  // 75.00, and Loan gets the other 150.00 of the 225.00 budget. Card's February event changed both
  // day and amount, yet its sequence grew by one, not two.
  for (const std::string& uid : second.order) {
    const ParsedEvent& event = second.events.at(uid);
    written.emplace_back(uid, event.start, event.summary, event.sequence);
  }
  EXPECT_EQ(written, expected);

  // Exported again with nothing changed, every event keeps its SEQUENCE.
  const auto today = [] { return calendar_exports::kToday; };
  // New objects on the same home: the sequences must come from the database, since nothing in
  // memory is left of the earlier planner.
  const std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt", nullptr, today);
  plan::Planner planner(*debts, "", today);
  const auto [again, status] = planner.Calendar(calendar_exports::kRequest, calendar_exports::kOptions);
  ASSERT_TRUE(status.ok()) << status.message();
  const ParsedCalendar third = Parse(again);
  EXPECT_EQ(third.order, second.order);
  for (const auto& [uid, event] : third.events) EXPECT_EQ(event.sequence, second.events.at(uid).sequence) << uid;

  // A plan started before this month reminds of nothing before it.
  const auto [earlier, fine] = planner.Calendar(R"({"budget":"225.00","start":"2027-12"})", calendar_exports::kOptions);
  ASSERT_TRUE(fine.ok()) << fine.message();
  const ParsedCalendar fromDecember = Parse(earlier);
  ASSERT_FALSE(fromDecember.order.empty());
  for (const std::string& uid : fromDecember.order) EXPECT_EQ(uid.find("-2027-12@"), std::string::npos) << uid;
}

TEST(CalendarOptions, AreReadWithDefaultsAndRefusedOutsideTheirRanges) {
  // The pairs are the expected months and days of warning. Null counts as left out, unknown keys
  // are ignored, and both ends of each range are accepted.
  const std::pair<const char*, std::pair<int, int>> good[] = {
      {"{}", {12, 3}}, {R"({"months":1,"remindDays":0})", {1, 0}}, {R"({"months":120,"remindDays":14})", {120, 14}},
      {R"({"months":null,"remindDays":5})", {12, 5}}, {R"({"months":24,"other":1})", {24, 3}},
  };
  for (const auto& [text, want] : good) {
    // Fresh options for each case, so that a default cannot be a value left by the case before.
    plan::CalendarOptions options;
    ASSERT_TRUE(plan::ReadCalendarOptions(text, options)) << text;
    EXPECT_EQ(std::make_pair(options.months, options.remindDays), want) << text;
  }
  const std::string months = "The months must be a whole number from 1 to 120.";
  const std::string days = "The days of warning must be a whole number from 0 to 14.";
  const std::string notJson = "The calendar options are not a JSON object.";
  const std::pair<const char*, std::string> bad[] = {
      {R"({"months":0})", months},       {R"({"months":121})", months},   {R"({"months":"12"})", months},
      {R"({"months":1.5})", months},     {R"({"remindDays":-1})", days},  {R"({"remindDays":15})", days},
      {R"({"remindDays":true})", days},  {"", notJson},                   {"{", notJson},
      {"[12,3]", notJson},               {"months=12", notJson},
  };
  // Numbers must be whole JSON numbers: "12", 1.5 and true are refused with the same text as a
  // number out of range. Text that is not JSON, or not an object, has its own message.
  for (const auto& [text, refusal] : bad) {
    plan::CalendarOptions options;
    EXPECT_EQ(plan::ReadCalendarOptions(text, options).message(), refusal) << text;
  }
}

TEST(CalendarAnswer, RefusesBadRequestsAndOptionsWithTheirText) {
  const plan::Portfolio portfolio = plan::ReadPortfolio(Bills());
  plan::Plan workspace;
  // Each call passes May 2030 as the current month and the same workspace plan, so the calls also
  // show that a workspace used before does not disturb the next answer.
  const auto answer = [&](std::string_view request, std::string_view options) {
    return plan::CalendarAnswer(portfolio, request, options, *plan::ReadMonth("2030-05"), kExportTime, workspace);
  };
  const auto [text, status] = answer(R"({"budget":"175","start":"2028-01"})", R"({"months":2})");
  ASSERT_TRUE(status) << status.message();
  // Two months with Phone and Card each make four events; Gym has no date and Old no debt.
  EXPECT_EQ(Parse(text).order.size(), 4u);
  // Without a start the plan begins in the month passed in. Phone is due on the 5th, ahead of Card
  // on the 31st, so its UID comes first and shows that month.
  EXPECT_EQ(Parse(answer(R"({"budget":"175"})", "{}").first).order.front(), "2-2030-05@tallowin") << "no start: the current month";
  EXPECT_EQ(answer("nope", "{}").second.message(), "The request is not a JSON object.");
  EXPECT_EQ(answer(R"({"budget":"10"})", "{}").second.message(),
            "The budget of 10.00 is 165.00 short of the minimum payments, which add up to 175.00.");
  EXPECT_EQ(answer(R"({"budget":"175"})", R"({"remindDays":15})").second.message(),
            "The days of warning must be a whole number from 0 to 14.");
  // A refusal leaves the text half of the pair empty, so no partial calendar can be taken for an
  // answer.
  EXPECT_TRUE(answer("{}", "{").first.empty());
}

}  // namespace
