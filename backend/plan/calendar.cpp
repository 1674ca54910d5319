// The calendar export: the plan's payments as iCalendar events, built and written by libical
// (escaping, line folding, CRLF line ends and the property rules are its job, not ours).
#include "backend/plan/calendar.hpp"

#include <libical/ical.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "backend/plan/due_date.hpp"
#include "backend/plan/plan_json.hpp"
#include "base/clock.hpp"
#include "base/json_tree.hpp"

namespace plan {
namespace {

using nlohmann::json;

// Written as PRODID, a property that iCalendar requires in each calendar object.
constexpr const char* kProductId = "-//Tallowin//Debt payments//EN";
// Upper bound on the runs that EncodeCalendar splits the events into, however many cores the
// machine reports.
constexpr int kMaxWriters = 4;

// icalcomponent_free also frees the properties and components added to the one it is given, so
// only the root of a tree may be held in a Component. Whatever has been added to a parent must not
// be freed again.
struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// An integer option from `min` to `max`; absent or null keeps `value`.
base::Status ReadOption(const json& options, const char* key, int min, int max, const std::string& refusal,
                           int& value) {
  const auto found = options.find(key);
  if (found == options.end() || found->is_null()) return base::Status::Ok();
  // A number written as 12.0 is a float to the JSON library and is refused. An unsigned number too
  // large for int64_t converts to a negative one, so with a `min` of 0 or more it falls below the
  // range and is refused too.
  if (!found->is_number_integer() || found->get<int64_t>() < min || found->get<int64_t>() > max) {
    return base::Status::Failure(refusal);
  }
  value = static_cast<int>(found->get<int64_t>());
  return base::Status::Ok();
}

// The switch has no default, so a compiler that checks enum switches can warn when a Strategy is
// added without a title. The empty text after it covers only a value outside the enumerators.
std::string StrategyTitle(Strategy strategy) {
  switch (strategy) {
    case Strategy::Avalanche: return "Avalanche";
    case Strategy::Snowball: return "Snowball";
    case Strategy::Interest: return "Highest interest";
    case Strategy::Custom: return "Custom";
    case Strategy::Minimums: return "Minimums only";
    case Strategy::Current: return "Current payments";
  }
  return "";
}

// Counted in bytes, not characters: a euro sign in UTF-8 uses three of the 16.
constexpr size_t kMaxMoneyText = 16;
// The limits are spelled out in this text by hand, so a change to kMaxMoneyText or to the ranges
// passed in ReadMoneyFormat needs the same change here.
constexpr const char* kMoneyRefusal =
    "The money format must give prefix, suffix, negativePrefix, negativeSuffix, group and decimal as texts of at "
    "most 16 bytes without control characters (the decimal not empty), groups as two whole numbers from 1 to 9 "
    "and minimumGrouping as a whole number from 1 to 4.";

// Returns false for a missing key, a value that is not a string, a text that is too long, or an
// empty one where `mayBeEmpty` is false. `text` is assigned only after every check has passed.
bool ReadMoneyText(const json& money, const char* key, bool mayBeEmpty, std::string& text) {
  const auto found = money.find(key);
  if (found == money.end() || !found->is_string()) return false;
  const std::string& read = found->get_ref<const std::string&>();
  if (read.size() > kMaxMoneyText || (read.empty() && !mayBeEmpty)) return false;
  // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up count as large values. As
  // signed chars they would be negative, fall below 0x20 and have a currency sign such as the euro
  // (E2 82 AC) refused.
  for (const unsigned char byte : read) {
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  text = read;
  return true;
}

bool ReadGroupSize(const json& value, int min, int max, int& size) {
  if (!value.is_number_integer() || value.get<int64_t>() < min || value.get<int64_t>() > max) return false;
  size = static_cast<int>(value.get<int64_t>());
  return true;
}

// The money format of the options; absent or null keeps US dollars.
base::Status ReadMoneyFormat(const json& options, MoneyFormat& format) {
  const auto found = options.find("money");
  if (found == options.end() || found->is_null()) return base::Status::Ok();
  const json& money = *found;
  // Everything is read into a local copy, so a refusal halfway through leaves `format` as it was
  // and never mixes old and new fields.
  MoneyFormat read;
  // The order of the chain matters: is_object comes before any lookup, and contains and the array
  // size come before each use of [], because [] on a const JSON value must not be given a missing
  // key or index. Groups of [3, 2] set primaryGroup to 3 and secondaryGroup to 2.
  const bool ok = money.is_object() && ReadMoneyText(money, "prefix", true, read.prefix) &&
                  ReadMoneyText(money, "suffix", true, read.suffix) &&
                  ReadMoneyText(money, "negativePrefix", true, read.negativePrefix) &&
                  ReadMoneyText(money, "negativeSuffix", true, read.negativeSuffix) &&
                  ReadMoneyText(money, "group", true, read.group) &&
                  ReadMoneyText(money, "decimal", false, read.decimal) && money.contains("groups") &&
                  money["groups"].is_array() && money["groups"].size() == 2 &&
                  ReadGroupSize(money["groups"][0], 1, 9, read.primaryGroup) &&
                  ReadGroupSize(money["groups"][1], 1, 9, read.secondaryGroup) && money.contains("minimumGrouping") &&
                  ReadGroupSize(money["minimumGrouping"], 1, 4, read.minimumGrouping);
  if (!ok) return base::Status::Failure(kMoneyRefusal);
  format = read;
  return base::Status::Ok();
}

// Starting from the null date makes this a date without a time or zone, so the event covers the
// whole day and does not shift for a reader in another time zone.
icaltimetype DateValue(const Date& date) {
  icaltimetype value = icaltime_null_date();
  value.year = date.year;
  value.month = date.month;
  value.day = date.day;
  return value;
}

// icalproperty_new_x takes only the value, so the name has to be set in a second step. The caller
// owns the property until it is added to a component.
icalproperty* XProperty(const char* name, const std::string& value) {
  icalproperty* property = icalproperty_new_x(value.c_str());
  icalproperty_set_x_name(property, name);
  return property;
}

// A display alarm `days` before the start of the payment's day.
icalcomponent* Reminder(int days, const std::string& text) {
  icaltriggertype trigger{};
  // libical writes the trigger as a duration only while its time is null; a time set here would be
  // written in place of the days.
  trigger.time = icaltime_null_time();
  trigger.duration = icaldurationtype_null_duration();
  // The day count is unsigned, so the sign is carried by is_neg: 3 days become -P3D, three days
  // before the event starts.
  trigger.duration.is_neg = 1;
  trigger.duration.days = static_cast<unsigned int>(days);
  icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
  icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
  icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
  icalcomponent_add_property(alarm, icalproperty_new_description(text.c_str()));
  return alarm;
}

// Holds what the events have in common, worked out once. The runs started in EncodeCalendar share
// it without a lock, which holds only while it is just read; `plan` and `options` are references
// and must outlive those runs.
struct EventContext {
  const Plan& plan;
  const CalendarOptions& options;
  icaltimetype stamp;
  std::string strategy;
};

// "5 January 2028", as every text a person reads names a day.
std::string ReadableDate(const Date& date) { return base::LongDateText({date.year, date.month, date.day}); }

// Builds one all-day event, with its alarm if one is wanted, and hands the caller ownership of the
// tree. `payment.due` must be set, since it is dereferenced unchecked; PlannedEvents keeps only
// payments for which it is.
icalcomponent* PaymentEvent(const EventContext& context, const DuePayment& payment, MonthIndex month, int sequence) {
  const PlannedDebt& debt = context.plan.portfolio.debts[payment.debt];
  const auto money = [&context](Cents cents) { return MoneyText(cents, context.options.money); };
  const std::string summary = "Pay " + debt.name + " " + money(payment.amount);
  // Made from the debt's id and the month, not from its position in the portfolio or the amount,
  // so a later export gives the same payment the same UID. A calendar program can then update the
  // event, guided by SEQUENCE, instead of adding a second one.
  const std::string uid = std::to_string(debt.id) + "-" + MonthText(month) + "@tallowin";
  const std::string description = "Balance after this payment: " + money(payment.balanceAfter) +
                                  "\nStrategy: " + context.strategy;
  icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(event, icalproperty_new_dtstamp(context.stamp));
  icalcomponent_add_property(event, icalproperty_new_sequence(sequence));
  icalcomponent_add_property(event, icalproperty_new_dtstart(DateValue(*payment.due)));
  // DTEND is exclusive in iCalendar, so a one-day event ends on the day after the due date.
  icalcomponent_add_property(event, icalproperty_new_dtend(DateValue(NextDay(*payment.due))));
  icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
  icalcomponent_add_property(event, icalproperty_new_description(description.c_str()));
  // A reminder to pay, not an appointment: the day stays free in the user's calendar.
  icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  if (context.options.remindDays > 0) {
    icalcomponent_add_component(
        event, Reminder(context.options.remindDays, summary + ", due " + ReadableDate(*payment.due)));
  }
  return event;
}

// Appends the text libical writes for `component`.
void AppendText(std::string& out, icalcomponent* component) {
  // The _r variant returns a buffer that belongs to the caller, hence the free below. A null
  // result adds nothing to `out`.
  char* text = icalcomponent_as_ical_string_r(component);
  if (text != nullptr) out += text;
  icalmemory_free_buffer(text);
}

// The payments the calendar holds, in order, and the debts left out for want of a due day.
struct Planned {
  // Holds only payments that have a due date and that the ledger does not rule out.
  std::vector<DuePayment> payments;
  std::vector<CalendarEvent> events;  // aligned with `payments`
  // Positions in the portfolio's debts, not ids. Being a set, it counts a debt once however many
  // of its payments lack a date.
  std::set<size_t> undated;
};

Planned PlannedEvents(const Plan& plan, int months, const CalendarLedger& ledger) {
  Planned planned;
  for (int month = 1; month <= months; ++month) {
    // Plan months count from 1 and month 1 is the start month itself, so month 3 of a plan
    // starting at index 100 is index 102.
    const MonthIndex index = plan.request.start + month - 1;
    for (const DuePayment& payment : PaymentsDue(plan, month)) {
      const int64_t id = plan.portfolio.debts[payment.debt].id;
      // Checked before the ledger test below, so a debt without a due day is reported as left out
      // even if its payments are past or already paid.
      if (!payment.due) {
        planned.undated.insert(payment.debt);
        continue;
      }
      // Months before the ledger's current one are dropped whole; in the current month only debts
      // already paid are. Later months are kept.
      if (index < ledger.current || (index == ledger.current && ledger.paidThisMonth.contains(id))) continue;
      planned.payments.push_back(payment);
      planned.events.push_back({id, index, *payment.due, payment.amount});
    }
  }
  return planned;
}

// The events `first` to `last` (excluded), each written by libical and freed at once (a whole
// calendar held as one tree costs more to make and free than to write).
std::string WriteEvents(const EventContext& context, const Planned& planned, const std::vector<int>& sequences,
                        size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i < last; ++i) {
    // An event without a sequence number of its own, as when the ledger supplies none, gets 0.
    const int sequence = i < sequences.size() ? sequences[i] : 0;
    // The temporary Component lives until the end of this statement, so the tree is freed only
    // after its text has been copied.
    AppendText(text, Component(PaymentEvent(context, planned.payments[i], planned.events[i].month, sequence)).get());
  }
  return text;
}

std::string CalendarDescription(const Plan& plan, size_t leftOut) {
  std::string text = "Planned debt payments from Tallowin, " + StrategyTitle(plan.request.strategy) +
                     " strategy, starting " + ReadableMonth(plan.request.start) + ".";
  if (leftOut == 1) text += " 1 debt without a due day is left out.";
  if (leftOut > 1) text += " " + std::to_string(leftOut) + " debts without a due day are left out.";
  return text;
}

}  // namespace

base::Status ReadCalendarOptions(std::string_view text, CalendarOptions& options) {
  const json read = base::json::ReadTree<json>(text, base::json::kRequestBytes);
  if (read.is_discarded() || !read.is_object()) {
    return base::Status::Failure("The calendar options are not a JSON object.");
  }
  // Options are reset only once the text has parsed. A value refused after this point leaves the
  // earlier ones already stored, so callers must not use `options` after a failure.
  options = CalendarOptions{};
  // The 120 here and the 14 below are literal text and have to follow kMaxCalendarMonths and
  // kMaxRemindDays.
  base::Status status = ReadOption(read, "months", 1, kMaxCalendarMonths,
                                      "The months must be a whole number from 1 to 120.", options.months);
  if (status) {
    status = ReadOption(read, "remindDays", 0, kMaxRemindDays,
                        "The days of warning must be a whole number from 0 to 14.", options.remindDays);
  }
  if (status) status = ReadMoneyFormat(read, options.money);
  return status;
}

std::string EncodeCalendar(const Plan& plan, const CalendarOptions& options, std::time_t exportTime,
                           const CalendarLedger& ledger) {
  const EventContext context{plan, options, icaltime_from_timet_with_zone(exportTime, 0, icaltimezone_get_utc_timezone()),
                             StrategyTitle(plan.request.strategy)};
  // The shorter span wins: 24 months asked of a plan with 18 scheduled gives 18.
  const Planned planned = PlannedEvents(plan, std::min(options.months, plan.run.scheduledMonths), ledger);
  // Asked once for the whole list, before the split, so that sequences[i] belongs to events[i] in
  // every run.
  const std::vector<int> sequences = ledger.sequences ? ledger.sequences(planned.events) : std::vector<int>();
  // The events are written in a few runs of their own at once (libical keeps its scratch
  // memory by thread), then put together in order: a calendar of ten thousand events is
  // mostly libical's work on each property.
  const size_t count = planned.events.size();
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
  // run.
  const size_t runs = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxWriters);
  // Rounds up so that no event is left over: 10 events in 4 runs give 3 per run, as 0-3, 3-6, 6-9
  // and 9-10. With no events the result is raised to 1 and the loop starts nothing.
  const size_t perRun = std::max<size_t>((count + runs - 1) / runs, 1);
  std::vector<std::future<std::string>> written;
  for (size_t first = 0; first < count; first += perRun) {
    const size_t last = std::min(first + perRun, count);
    // `first` and `last` are captured by value because they change or end with each pass of the
    // loop. With both launch policies allowed, a run may be deferred, and then it executes inside
    // get() on this thread.
    written.push_back(std::async(std::launch::async | std::launch::deferred, [&, first, last] {
      return WriteEvents(context, planned, sequences, first, last);
    }));
  }
  std::string events;
  // Joined in the order the runs were started, not the order they finish, which keeps the events
  // in plan order.
  for (auto& run : written) events += run.get();
  const std::set<size_t>& undated = planned.undated;
  const Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(kProductId));
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
  icalcomponent_add_property(calendar.get(), XProperty("X-WR-CALNAME", "Debt payments"));
  icalcomponent_add_property(calendar.get(), XProperty("X-WR-CALDESC", CalendarDescription(plan, undated.size())));
  // Written even when the count is 0.
  icalcomponent_add_property(calendar.get(), XProperty("X-TALLOWIN-LEFT-OUT", std::to_string(undated.size())));
  std::string out;
  AppendText(out, calendar.get());
  // The calendar was written without events, so their text goes in just before its closing line.
  // If that line is not found, they are appended at the end.
  const size_t end = out.rfind("END:VCALENDAR");
  out.insert(end == std::string::npos ? out.size() : end, events);
  return out;
}

// Each step runs only if the one before succeeded, so a plan is made only for a valid request with
// valid options. MakePlan fills `workspace`, which the encoder then reads; on failure the text is
// empty and the status says why.
std::pair<std::string, base::Status> CalendarAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                       std::string_view optionsText, MonthIndex currentMonth,
                                                       std::time_t exportTime, Plan& workspace,
                                                       const CalendarLedger& ledger) {
  Request request;
  CalendarOptions options;
  base::Status status = ReadRequest(requestText, currentMonth, request);
  if (status) status = ReadCalendarOptions(optionsText, options);
  if (status) status = MakePlan(portfolio, request, workspace);
  return {status ? EncodeCalendar(workspace, options, exportTime, ledger) : std::string(), status};
}

}  // namespace plan
