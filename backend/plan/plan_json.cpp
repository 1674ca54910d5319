// The planner's JSON: the request read with nlohmann_json, the answer written by hand (a
// long plan has a large schedule).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "backend/plan/due_date.hpp"
#include "backend/plan/plan_json.hpp"
#include "backend/plan/plan_summary.hpp"
#include "base/json_string.hpp"
#include "base/json_tree.hpp"

namespace plan {
namespace {

using nlohmann::json;

base::Status Rejected(std::string text) { return base::Status::Failure(std::move(text)); }

// Matches against the texts StrategyName writes, so a name is read back just as it is answered.
// Minimums and Current are absent from the list: AppendCompare can show them, but a request that
// asks for one is refused as unknown.
std::optional<Strategy> StrategyNamed(std::string_view name) {
  for (const Strategy strategy : {Strategy::Avalanche, Strategy::Snowball, Strategy::Interest, Strategy::Custom}) {
    if (StrategyName(strategy) == name) return strategy;
  }
  return std::nullopt;
}

// An amount given as a JSON string (or number), read by the leading-number rule.
base::Status ReadAmount(const json& value, const std::string& what, Cents& cents) {
  if (!value.is_string() && !value.is_number()) return Rejected(what + " must be an amount such as \"500.00\".");
  // A JSON number is turned back into its text first, so 500.5 and "500.5" go through the same
  // reader.
  const LeadingNumber number = ReadLeadingNumber(value.is_string() ? value.get<std::string>() : value.dump());
  if (number.kind == LeadingNumber::Kind::NotANumber) return Rejected(what + " is not a number.");
  // Two decimals make cents: "500.00" becomes 50000. No value here means the number does not fit
  // under `kMaxAmount`.
  const std::optional<Cents> read = ScaledValue(number, 2, kMaxAmount);
  if (!read) return Rejected(what + " is too large.");
  // Zero passes. `cents` is written after the last check, so a refused amount leaves the caller's
  // value as it was.
  if (*read < 0) return Rejected(what + " is negative.");
  cents = *read;
  return base::Status::Ok();
}

// Absent, null and "" all leave `out.budget` empty, which asks for the sum of the Monthly Actual
// amounts. A budget of "0" is different: it is stored as a real budget of 0.
base::Status ReadBudget(const json& request, Request& out) {
  const auto found = request.find("budget");
  if (found == request.end() || found->is_null() || (found->is_string() && found->get<std::string>().empty())) {
    return base::Status::Ok();
  }
  Cents budget = 0;
  const base::Status read = ReadAmount(*found, "The budget", budget);
  if (read) out.budget = budget;
  return read;
}

// Needs `out.strategy` already read. For the other strategies "order" is not looked at, so even a
// malformed one passes. Repeated or unknown ids are accepted here and left to MakePlan, which
// knows the debts.
base::Status ReadOrder(const json& request, Request& out) {
  const auto found = request.find("order");
  if (out.strategy != Strategy::Custom) return base::Status::Ok();
  if (found == request.end() || !found->is_array()) return Rejected("A custom order needs \"order\", a list of debt ids.");
  for (const json& id : *found) {
    if (!id.is_number_integer()) return Rejected("The order must list debt ids (whole numbers).");
    out.order.push_back(id.get<int64_t>());
  }
  return base::Status::Ok();
}

// A month of the plan given as a payment number (1 = the plan's start) or as a calendar month
// "YYYY-MM", as the payment it falls in: 0 or less for a month before the start.
std::optional<int64_t> PaymentOf(const json& month, MonthIndex start) {
  if (month.is_number_integer()) {
    // A payment number has to be in the plan, so 0 or less is refused here, while a calendar month
    // before the start gets through as 0 or less.
    const int64_t payment = month.get<int64_t>();
    return payment >= 1 && payment <= kMaxMonths ? std::optional<int64_t>(payment) : std::nullopt;
  }
  const std::optional<MonthIndex> dated = month.is_string() ? ReadMonth(month.get<std::string>()) : std::nullopt;
  // The offset stays below `kMaxMonths`, so the payment is at most `kMaxMonths`. With a start of
  // 2027-01, 2027-03 is payment 3 and 2026-12 is payment 0.
  if (!dated || *dated - start >= kMaxMonths) return std::nullopt;
  return *dated - start + 1;
}

// Extras dated before the start are past: left out of the plan.
base::Status ReadExtras(const json& request, Request& out) {
  const auto found = request.find("extras");
  if (found == request.end() || found->is_null()) return base::Status::Ok();
  if (!found->is_array()) return Rejected("\"extras\" must be a list of {\"month\",\"amount\"}.");
  // Counts the list as sent, before past extras are dropped; exactly 1,200 is accepted.
  if (found->size() > kMaxExtras) return Rejected("There are more than 1,200 extra payments.");
  for (const json& extra : *found) {
    // Both keys must be known to exist before the reads below, because `[]` on a const json object
    // may not be used with a missing key.
    if (!extra.is_object() || !extra.contains("month") || !extra.contains("amount")) {
      return Rejected("Each extra payment needs a \"month\" and an \"amount\".");
    }
    const std::optional<int64_t> payment = PaymentOf(extra["month"], out.start);
    if (!payment) return Rejected("An extra payment's month must be a whole number from 1 to 1200.");
    // The narrowing loses nothing: PaymentOf caps the number above, and the years ReadMonth takes
    // bound it below.
    Extra read{static_cast<int>(*payment), 0};
    const base::Status amount = ReadAmount(extra["amount"], "An extra payment's amount", read.amount);
    if (!amount) return amount;
    // The drop comes after the amount is read, so a past extra with a bad amount is still refused.
    // Several extras for one month are all kept, in the order given.
    if (read.month >= 1) out.extras.push_back(read);
  }
  return base::Status::Ok();
}

// A rate or percent as a JSON string (or number), to a millionth of a percent.
base::Status ReadPercent(const json& value, const std::string& what, MicroPercent& percent) {
  if (!value.is_string() && !value.is_number()) return Rejected(what + " must be a number such as \"2\".");
  const LeadingNumber number = ReadLeadingNumber(value.is_string() ? value.get<std::string>() : value.dump());
  if (number.kind == LeadingNumber::Kind::NotANumber) return Rejected(what + " is not a number.");
  // Six decimals make millionths of a percent: "2" becomes 2000000.
  const std::optional<int64_t> read = ScaledValue(number, 6, kMaxRate);
  if (!read) return Rejected(what + " is too large.");
  if (*read < 0) return Rejected(what + " is negative.");
  percent = *read;
  return base::Status::Ok();
}

// `key` of `object` as true or false; absent or null is false.
base::Status ReadFlag(const json& object, const char* key, const std::string& where, bool& flag) {
  const auto found = object.find(key);
  // `flag` is left as it came in, so the default belongs to the caller, as `Terms::leftOut` starts
  // false.
  if (found == object.end() || found->is_null()) return base::Status::Ok();
  if (!found->is_boolean()) return Rejected(where + "\"" + key + "\" must be true or false.");
  flag = found->get<bool>();
  return base::Status::Ok();
}

// A part of a debt's terms: absent or null is none; anything else must be an object.
const json* TermsPart(const json& terms, const char* key) {
  const auto found = terms.find(key);
  // The pointer leads into the request's own tree and is good for as long as that tree lives. The
  // kind of value is checked by the reader it is handed to.
  return found == terms.end() || found->is_null() ? nullptr : &*found;
}

// Each step runs if the one before it succeeded, so the first problem is the one reported. A
// refusal can leave `rule` half filled; ReadTerms then returns without storing it.
base::Status ReadMinimumRule(const json& minimum, const std::string& where, MinimumRule& rule) {
  if (!minimum.is_object()) return Rejected(where + "\"minimum\" must be an object with a \"percent\".");
  if (!minimum.contains("percent")) return Rejected(where + "the minimum needs a \"percent\".");
  base::Status status = ReadPercent(minimum["percent"], where + "the minimum's percent", rule.percent);
  // ReadPercent lets through 0 and anything up to `kMaxRate`, so the tighter range is checked
  // here. 100'000'000 millionths is 100 percent: "100" passes and "100.000001" does not.
  if (status && (rule.percent == 0 || rule.percent > 100'000'000)) {
    status = Rejected(where + "the minimum's percent must be more than 0 and at most 100.");
  }
  // An absent or null floor keeps the value MinimumRule starts with.
  if (status && minimum.contains("floor") && !minimum["floor"].is_null()) {
    status = ReadAmount(minimum["floor"], where + "the minimum's floor", rule.floor);
  }
  if (status) status = ReadFlag(minimum, "plusInterest", where, rule.plusInterest);
  return status;
}

// The intro's months come as a count from the start ("months") or as its last month
// ("until"); one whose last month is before the start is no longer there (`read` emptied).
base::Status ReadIntro(const json& intro, const std::string& where, MonthIndex start, std::optional<IntroRate>& read) {
  if (!intro.is_object()) return Rejected(where + "\"intro\" must be an object with a \"rate\" and \"months\".");
  // Made up front so the fields can be filled in place; the end of the method empties it again if
  // the intro is over.
  read.emplace();
  base::Status status = base::Status::Ok();
  if (intro.contains("rate") && !intro["rate"].is_null()) status = ReadPercent(intro["rate"], where + "the intro rate", read->rate);
  if (!status) return status;
  // "until" wins when both are given, and "months" is then not even checked.
  if (const auto until = intro.find("until"); until != intro.end() && !until->is_null()) {
    const std::optional<MonthIndex> last = until->is_string() ? ReadMonth(until->get<std::string>()) : std::nullopt;
    if (!last) return Rejected(where + "the intro's \"until\" must be a month written YYYY-MM.");
    // Both ends count: from a start of 2027-01, "2027-06" gives 6 months and "2026-12" gives 0. A
    // month far ahead is cut to `kMaxMonths`, where a "months" that large is refused.
    read->months = static_cast<int>(std::min<int64_t>(int64_t{*last} - start + 1, kMaxMonths));
  } else {
    const auto months = intro.find("months");
    // The type test has to come first, as `get<int64_t>` throws on a value such as a string.
    if (months == intro.end() || !months->is_number_integer() || months->get<int64_t>() < 1 ||
        months->get<int64_t>() > kMaxMonths) {
      return Rejected(where + "the intro's months must be a whole number from 1 to 1200.");
    }
    read->months = static_cast<int>(months->get<int64_t>());
  }
  status = ReadFlag(intro, "deferred", where, read->deferred);
  // Just the "until" form can come out below 1. The flag is read before this, so a malformed
  // "deferred" is refused even in an intro that is past.
  if (status && read->months < 1) read.reset();
  return status;
}

// A debt id written as a JSON object key: a whole number and nothing else.
std::optional<int64_t> IdKey(const std::string& key) {
  int64_t id = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
  // Stopping before the end refuses "12a", and the error code covers an empty key and a number too
  // big for 64 bits. A minus sign and leading zeros are accepted.
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return id;
}

// Needs `out.start` already set, since an intro may end at a calendar month. The ids are not
// compared with the debts here.
base::Status ReadTerms(const json& request, Request& out) {
  const auto found = request.find("terms");
  if (found == request.end() || found->is_null()) return base::Status::Ok();
  if (!found->is_object()) return Rejected("\"terms\" must be an object keyed by debt id.");
  for (const auto& [key, value] : found->items()) {
    const std::optional<int64_t> id = IdKey(key);
    if (!id) return Rejected("The terms are keyed by debt id: " + base::QuotedForRefusal(key) + " is not a whole number.");
    // The key has been read as a whole number by now, so it can stand in the text unquoted.
    const std::string where = "The terms of debt " + key + ": ";
    if (!value.is_object()) return Rejected(where + "they must be an object.");
    Terms terms;
    base::Status status = base::Status::Ok();
    if (const json* minimum = TermsPart(value, "minimum")) {
      terms.minimum.emplace();
      status = ReadMinimumRule(*minimum, where, *terms.minimum);
    }
    // Testing `status` as well keeps a good intro from overwriting the refusal of a bad minimum.
    if (const json* intro = TermsPart(value, "intro"); status && intro) {
      status = ReadIntro(*intro, where, out.start, terms.intro);
    }
    if (status) status = ReadFlag(value, "leftOut", where, terms.leftOut);
    if (!status) return status;
    // Stored once the whole entry has been read. "7" and "07" are the same id, and the one read
    // last stands.
    out.terms[*id] = terms;
  }
  return base::Status::Ok();
}

// A budget change dated before the start applies from it; of several, the latest.
base::Status ReadBudgetSteps(const json& request, Request& out) {
  const auto found = request.find("budgetSteps");
  if (found == request.end() || found->is_null()) return base::Status::Ok();
  if (!found->is_array()) return Rejected("\"budgetSteps\" must be a list of {\"month\",\"budget\"}.");
  if (found->size() > kMaxBudgetSteps) return Rejected("There are more than 1,200 budget changes.");
  for (const json& step : *found) {
    if (!step.is_object() || !step.contains("month") || !step.contains("budget")) {
      return Rejected("Each budget change needs a \"month\" and a \"budget\".");
    }
    // Months before the start stay in the list for now as 0 or less; which of them counts is
    // settled after the sort.
    const std::optional<int64_t> payment = PaymentOf(step["month"], out.start);
    if (!payment) return Rejected("A budget change's month must be a whole number from 1 to 1200.");
    BudgetStep read{static_cast<int>(*payment), 0};
    const base::Status budget = ReadAmount(step["budget"], "A budget change's budget", read.budget);
    if (!budget) return budget;
    out.budgetSteps.push_back(read);
  }
  // Sorting puts equal months side by side, which the search for repeats needs, and gives the
  // month order that `Request::budgetSteps` promises.
  std::stable_sort(out.budgetSteps.begin(), out.budgetSteps.end(),
                   [](const BudgetStep& a, const BudgetStep& b) { return a.month < b.month; });
  const auto repeated = std::adjacent_find(out.budgetSteps.begin(), out.budgetSteps.end(),
                                           [](const BudgetStep& a, const BudgetStep& b) { return a.month == b.month; });
  if (repeated != out.budgetSteps.end()) {
    // A past step has no payment number a user would know, so its calendar month is named: from a
    // start of 2027-01, month 0 is December 2026.
    if (repeated->month < 1) return Rejected("There are two budget changes from " + ReadableMonth(out.start + repeated->month - 1) + ".");
    return Rejected("There are two budget changes from payment " + std::to_string(repeated->month) + ".");
  }
  // The steps from payment 1 on, the last past one (if none is at the start) moved to it.
  const auto firstCurrent = std::find_if(out.budgetSteps.begin(), out.budgetSteps.end(),
                                         [](const BudgetStep& step) { return step.month >= 1; });
  // Past steps exist, so `std::prev` has an element to go to. Steps at -3, 0 and 5 become 1 and 5,
  // the one from 0 moved to 1. With -3, 0, 1 and 5, the step at 1 stands and both past ones go.
  if (firstCurrent != out.budgetSteps.begin()) {
    const bool startHasOne = firstCurrent != out.budgetSteps.end() && firstCurrent->month == 1;
    auto keep = startHasOne ? firstCurrent : std::prev(firstCurrent);
    // Done before the erase, which makes `keep` invalid. The months stay in order and distinct,
    // because a past step is moved to 1 just when no step was there.
    keep->month = 1;
    out.budgetSteps.erase(out.budgetSteps.begin(), keep);
  }
  return base::Status::Ok();
}

base::Status ReadScheduleDetail(const json& request, Request& out) {
  const auto found = request.find("schedule");
  if (found == request.end() || found->is_null()) return base::Status::Ok();
  // A value that is not a string equals none of the three names and so ends in the refusal. "full"
  // needs no assignment, being what Request starts with.
  if (*found == "full") return base::Status::Ok();
  if (*found == "series") out.schedule = ScheduleDetail::Series;
  else if (*found == "balances") out.schedule = ScheduleDetail::Balances;
  else return Rejected("\"schedule\" must be \"full\", \"balances\" or \"series\".");
  return base::Status::Ok();
}

// Absent, null and "" keep the current month that ReadRequest put in `out.start`. A start earlier
// or later than that month is accepted.
base::Status ReadStart(const json& request, Request& out) {
  const auto found = request.find("start");
  if (found == request.end() || found->is_null() || (found->is_string() && found->get<std::string>().empty())) {
    return base::Status::Ok();
  }
  const std::optional<MonthIndex> start = found->is_string() ? ReadMonth(found->get<std::string>()) : std::nullopt;
  if (!start) return Rejected("The start must be a month written YYYY-MM.");
  out.start = *start;
  return base::Status::Ok();
}

// Appends `"1234.56"`: the digits go straight into `out`, as a schedule has millions of them.
void AppendQuotedCents(std::string& out, Cents cents) {
  // Negated as unsigned, since the lowest 64-bit value has no positive counterpart in `Cents`.
  const uint64_t size = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  // The longest text takes 23 characters: two quotes, a sign, 17 digits, the point and two
  // decimals.
  char text[32];
  char* end = text;
  *end++ = '"';
  if (cents < 0) *end++ = '-';
  end = std::to_chars(end, text + sizeof text, size / 100).ptr;
  // Both decimals are written one by one so a leading 0 is kept: -1205 gives 12 and 5, written as
  // "-12.05".
  const unsigned fraction = static_cast<unsigned>(size % 100);
  *end++ = '.';
  *end++ = static_cast<char>('0' + fraction / 10);
  *end++ = static_cast<char>('0' + fraction % 10);
  *end++ = '"';
  out.append(text, end);
}

// Appends `values` (one row of the schedule) as a JSON list of amount texts.
void AppendAmounts(std::string& out, const std::vector<Cents>& values, size_t from, size_t count) {
  // `from` is where the row starts in the run's flat list; the caller sees to it that `from +
  // count` stays inside `values`.
  out += '[';
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    AppendQuotedCents(out, values[from + i]);
  }
  out += ']';
}

// The key goes in without escaping, so it must be a plain literal. No comma is written before it.
void AppendAmount(std::string& out, std::string_view key, Cents cents) {
  out += '"';
  out += key;
  out += "\":";
  AppendQuotedCents(out, cents);
}

void AppendOptionalInt(std::string& out, std::string_view key, std::optional<int> value) {
  out += '"';
  out += key;
  out += "\":" + (value ? std::to_string(*value) : std::string("null"));
}

void AppendSummary(std::string& out, const Run& run, MonthIndex start) {
  // `out += '{'` gives back `out`, so the punctuation before a field can be written in the same
  // call. The encoders below do this throughout.
  AppendOptionalInt(out += '{', "months", run.months);
  out += ",\"debtFree\":";
  // Payment 1 falls in the start month, hence the 1 taken off: 12 months from 2027-01 end in
  // 2027-12. A run without a month count gets null for both.
  if (run.months) base::AppendJsonString(out, MonthText(start + *run.months - 1));  // 0 months: the month before
  else out += "null";
  AppendAmount(out += ',', "interest", run.interest);
  AppendAmount(out += ',', "paid", run.paid);
  out += '}';
}

// The run's lists and `figures` are read at the debt's own position, so each must have an entry
// for every debt in the portfolio. MakePlan provides that; a plan from MakeSchedule has no figures
// and cannot be encoded.
void AppendDebts(std::string& out, const Plan& plan) {
  out += "\"debts\":[";
  for (size_t i = 0; i < plan.portfolio.debts.size(); ++i) {
    const PlannedDebt& debt = plan.portfolio.debts[i];
    out += i > 0 ? ",{\"id\":" : "{\"id\":";
    out += std::to_string(debt.id) + ",\"name\":";
    base::AppendJsonString(out, debt.name);
    AppendOptionalInt(out += ',', "payoffMonth", plan.run.payoffMonth[i]);
    AppendAmount(out += ',', "interest", plan.run.interestByDebt[i]);
    const int rank = plan.run.rank[i];
    // A rank of 0 or less means none and is answered as null.
    AppendOptionalInt(out += ',', "rank", rank > 0 ? std::optional<int>(rank) : std::nullopt);
    const StatementFigures& figures = plan.figures[i];
    AppendOptionalInt(out += ",\"minimumsOnly\":{", "months", figures.minimumsOnlyMonths);
    AppendAmount(out += ',', "paid", figures.minimumsOnlyPaid);
    AppendAmount(out += "},\"in36\":{", "payment", figures.in36Payment);
    AppendAmount(out += ',', "paid", figures.in36Paid);
    out += "}}";
  }
  out += ']';
}

void AppendSchedule(std::string& out, const Plan& plan) {
  if (plan.request.schedule == ScheduleDetail::Series) return AppendBalanceSeries(out, plan);
  const size_t width = plan.portfolio.debts.size();
  // Decides both the room and the columns: 360 months of 5 debts reserve 360 x (80 + 180) = 93,600
  // bytes in full, and 360 x (80 + 60) = 50,400 with balances alone.
  const bool full = plan.request.schedule == ScheduleDetail::Full;
  // Room for the whole schedule at once (a month's fields and about a dozen bytes an amount),
  // so a large answer is not copied over and over as it grows.
  out.reserve(out.size() + static_cast<size_t>(plan.run.scheduledMonths) * (80 + (full ? 3 : 1) * 12 * width));
  out += "\"schedule\":[";
  for (int month = 1; month <= plan.run.scheduledMonths; ++month) {
    // The run keeps its amounts month after month in one flat list: with 4 debts, month 3 starts
    // at entry 8.
    const size_t row = static_cast<size_t>(month - 1) * width;
    out += month > 1 ? ",{\"month\":" : "{\"month\":";
    out += std::to_string(month) + ",\"date\":\"" + MonthText(plan.request.start + month - 1) + '"';
    if (full) {
      AppendAmounts(out += ",\"payments\":", plan.run.payments, row, width);
      AppendAmounts(out += ",\"interest\":", plan.run.interestCharged, row, width);
    }
    out += ",\"balances\":";
    AppendAmounts(out, plan.run.balances, row, width);
    out += '}';
  }
  out += ']';
}

void AppendCompare(std::string& out, const Plan& plan) {
  out += "\"compare\":{";
  // The plan's own run joins the others by pointer, which avoids copying its schedule. `compare`
  // must not hold the same strategy again, or its key would be written twice.
  std::vector<std::pair<Strategy, const Run*>> runs = {{plan.request.strategy, &plan.run}};
  for (const auto& [strategy, run] : plan.compare) runs.emplace_back(strategy, &run);
  // Goes through the strategies in a set order, so the keys come out the same way whatever order
  // `compare` has. Strategies without a run are passed over.
  for (const Strategy strategy : {Strategy::Avalanche, Strategy::Snowball, Strategy::Interest, Strategy::Minimums,
                                  Strategy::Current, Strategy::Custom}) {
    for (const auto& [which, run] : runs) {
      if (which != strategy) continue;
      if (out.back() != '{') out += ',';
      base::AppendJsonString(out, StrategyName(strategy));
      out += ':';
      AppendSummary(out, *run, plan.request.start);
    }
  }
  out += '}';
}

// Leaves the object open, so the caller can add fields of its own and must write the closing
// brace.
void AppendNotice(std::string& out, int64_t id, const std::string& name, const std::string& text) {
  out += "{\"id\":" + std::to_string(id) + ",\"name\":";
  base::AppendJsonString(out, name);
  out += ",\"text\":";
  base::AppendJsonString(out, text);
}

void AppendNotices(std::string& out, const Plan& plan) {
  out += "\"warnings\":[";
  for (const Warning& warning : plan.warnings) {
    // The last character tells whether an entry came before: right after '[' there is none. This
    // works across both sources of warnings without a counter.
    if (out.back() != '[') out += ',';
    AppendNotice(out, warning.id, warning.name, warning.text);
    if (warning.covers) AppendAmount(out += ',', "covers", *warning.covers);
    if (warning.inSixtyMonths) AppendAmount(out += ',', "inSixtyMonths", *warning.inSixtyMonths);
    out += '}';
  }
  // The short budget goes into the same list as the debts' warnings, but has no "id" or "name", as
  // it concerns the whole plan.
  if (const auto& short_ = plan.shortBudget) {
    if (out.back() != '[') out += ',';
    out += "{\"text\":";
    base::AppendJsonString(out, short_->text);
    out += ",\"firstMonth\":" + std::to_string(short_->firstMonth) + ",\"months\":" + std::to_string(short_->months);
    AppendAmount(out += ',', "short", short_->shortfall);
    out += '}';
  }
  out += "],\"skipped\":[";
  for (const Notice& skipped : plan.portfolio.skipped) {
    if (out.back() != '[') out += ',';
    AppendNotice(out, skipped.id, skipped.name, skipped.text);
    out += '}';
  }
  out += "],\"leftOut\":[";
  // These notices carry no text, so AppendNotice, which writes one, is not used.
  for (const Notice& left : plan.leftOut) {
    if (out.back() != '[') out += ',';
    out += "{\"id\":" + std::to_string(left.id) + ",\"name\":";
    base::AppendJsonString(out, left.name);
    out += '}';
  }
  out += ']';
}

// The first month's payments with the days they are due, in the order they fall due, and
// their total: what the page lists as this month's payments. Its minimums, the least budget
// the planner takes, set the page's budget slider.
void AppendFirstMonth(std::string& out, const Plan& plan) {
  out += "\"firstMonth\":{\"date\":\"" + MonthText(plan.request.start) + "\",\"payments\":[";
  Cents total = 0;
  for (const DuePayment& payment : PaymentsDue(plan, 1)) {
    // `payment.debt` is a position in the portfolio, not a debt id.
    const PlannedDebt& debt = plan.portfolio.debts[payment.debt];
    out += out.back() == '[' ? "{\"id\":" : ",{\"id\":";
    out += std::to_string(debt.id) + ",\"name\":";
    base::AppendJsonString(out, debt.name);
    out += ",\"due\":";
    out += payment.due ? '"' + DateText(*payment.due) + '"' : std::string("null");
    AppendAmount(out += ',', "amount", payment.amount);
    out += '}';
    total += payment.amount;
  }
  AppendAmount(out += "],", "total", total);
  Cents minimums = 0;
  // Debts with nothing owing add 0. This sum can be lower than "total", which is what the plan
  // really pays in that month.
  for (const PlannedDebt& debt : plan.portfolio.debts) minimums += debt.balance > 0 ? FirstMonthOf(debt).minimum : 0;
  AppendAmount(out += ',', "minimums", minimums);
  out += '}';
}

}  // namespace

// On a refusal `out` may be untouched or partly filled, so it is fit for use just when the status
// is good.
base::Status ReadRequest(std::string_view text, MonthIndex currentMonth, Request& out) {
  base::json::Fault fault = base::json::Fault::None;
  const json request = base::json::ReadTree<json>(text, base::json::kRequestBytes, fault);
  // Size and depth get words of their own; other text that gives no object falls to the general
  // refusal below.
  if (fault == base::json::Fault::TooLarge || fault == base::json::Fault::TooDeep) {
    return Rejected("The request " + base::json::FaultText(fault, base::json::kRequestBytes) + ".");
  }
  if (request.is_discarded() || !request.is_object()) return Rejected("The request is not a JSON object.");
  // The readers append to lists and leave absent fields alone, so leftovers of an earlier request
  // would otherwise mix in.
  out = Request{};
  out.start = currentMonth;
  // Read ahead of the others because ReadOrder depends on it. Absent or null keeps Avalanche.
  if (const auto strategy = request.find("strategy"); strategy != request.end() && !strategy->is_null()) {
    const std::optional<Strategy> named =
        strategy->is_string() ? StrategyNamed(strategy->get<std::string>()) : std::nullopt;
    if (!named) return Rejected("Unknown strategy: use avalanche, snowball, interest or custom.");
    out.strategy = *named;
  }
  // The start first: the months of the choices may be dated, and are counted from it.
  for (const auto read : {ReadStart, ReadBudget, ReadOrder, ReadExtras, ReadTerms, ReadBudgetSteps, ReadScheduleDetail}) {
    const base::Status status = read(request, out);
    if (!status) return status;
  }
  return base::Status::Ok();
}

// Each part writes its own key and no comma, so the commas between parts are placed here.
// Strategy, start and schedule detail come from `plan.request`, so the plan must carry the request
// it was made for.
std::string EncodePlan(const Plan& plan) {
  std::string out = "{\"strategy\":";
  base::AppendJsonString(out, StrategyName(plan.request.strategy));
  AppendAmount(out += ',', "budget", plan.budget);
  out += ",\"start\":\"" + MonthText(plan.request.start) + "\",\"plan\":";
  AppendSummary(out, plan.run, plan.request.start);
  AppendDebts(out += ',', plan);
  AppendSchedule(out += ',', plan);
  AppendCompare(out += ',', plan);
  AppendNotices(out += ',', plan);
  AppendFirstMonth(out += ',', plan);
  out += '}';
  return out;
}

std::pair<std::string, base::Status> PlanAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                   MonthIndex currentMonth, Plan& workspace) {
  Request request;
  base::Status status = ReadRequest(requestText, currentMonth, request);
  // MakePlan takes the portfolio by value, so the caller's debts stay whole even when the terms
  // leave some out.
  if (status) status = MakePlan(portfolio, request, workspace);
  return {status ? EncodePlan(workspace) : std::string(), status};
}

std::pair<std::string, base::Status> PlanAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                   MonthIndex currentMonth) {
  Plan workspace;
  return PlanAnswer(portfolio, requestText, currentMonth, workspace);
}

std::pair<std::string, base::Status> PlansAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                    std::string_view budgetsText, MonthIndex currentMonth) {
  Request request;
  // A "budget" inside the request must still be valid, though each amount in the list takes its
  // place below.
  const base::Status status = ReadRequest(requestText, currentMonth, request);
  if (!status) return {std::string(), status};
  base::json::Fault fault = base::json::Fault::None;
  const json budgets = base::json::ReadTree<json>(budgetsText, base::json::kRequestBytes, fault);
  const base::Status notAList = Rejected("The budgets must be a list of at most 64 amounts.");
  // A list of 64 is still accepted, and an empty one is answered with "[]".
  if (fault != base::json::Fault::None || !budgets.is_array() || budgets.size() > kMaxBudgetsAsked) return {"", notAList};
  std::vector<Cents> amounts;
  for (const json& budget : budgets) {
    Cents cents = 0;
    // All amounts are read before the first plan is made, so a bad last one costs no planning.
    // ReadAmount's own words give way to the one refusal for the list. A null is refused here,
    // though in a request it means no budget.
    if (!ReadAmount(budget, "A budget", cents)) return {"", notAList};
    amounts.push_back(cents);
  }
  // One workspace for the list, so each plan reuses the last one's memory.
  Plan workspace;
  std::string out = "[";
  for (const Cents cents : amounts) {
    if (out.size() > 1) out += ',';
    // Just the budget changes from round to round; the extras, terms and budget steps apply to
    // each plan alike.
    request.budget = cents;
    // A refused budget still takes its place in the list as null, so the answers line up with the
    // budgets asked for.
    if (MakePlan(portfolio, request, workspace)) out += EncodePlan(workspace);
    else out += "null";
  }
  out += ']';
  return {out, base::Status::Ok()};
}

std::pair<std::string, base::Status> BudgetAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                     std::string_view debtFreeText, MonthIndex currentMonth) {
  Request request;
  base::Status status = ReadRequest(requestText, currentMonth, request);
  const std::optional<MonthIndex> debtFree = ReadMonth(debtFreeText);
  // A problem in the request is told ahead of one in the month. From here on a good status also
  // means `debtFree` has a value, which the call below relies on.
  if (status && !debtFree) status = base::Status::Failure("The debt-free month must be written YYYY-MM.");
  Cents budget = 0;
  if (status) status = SolveBudget(portfolio, request, *debtFree, budget);
  if (!status) return {std::string(), status};
  // The closing quote of the amount sits in the second piece: {"budget":"512.34"} or
  // {"budget":"512.34","stepsIgnored":true}. The flag tells the page that its budget steps had no
  // part in the figure.
  return {R"({"budget":")" + CentsText(budget) + (request.budgetSteps.empty() ? "\"}" : R"(","stepsIgnored":true})"),
          status};
}

}  // namespace plan
