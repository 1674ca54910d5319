// The planner's JSON: the request read with nlohmann_json, the answer written by hand (a
// long plan has a large schedule).
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>

#include "backend/plan/due_date.hpp"
#include "backend/plan/plan.hpp"
#include "base/json_string.hpp"

namespace plan {
namespace {

using nlohmann::json;

base::Status Rejected(std::string text) { return base::Status::Failure(std::move(text)); }

// Compares with the names StrategyName writes, so reading and writing cannot drift apart. Minimums
// and Current are not in the list: they appear in the comparison but cannot be asked for.
std::optional<Strategy> StrategyNamed(std::string_view name) {
  for (const Strategy strategy : {Strategy::Avalanche, Strategy::Snowball, Strategy::Interest, Strategy::Custom}) {
    if (StrategyName(strategy) == name) return strategy;
  }
  return std::nullopt;
}

// An amount given as a JSON string (or number), read by the leading-number rule.
base::Status ReadAmount(const json& value, const std::string& what, Cents& cents) {
  if (!value.is_string() && !value.is_number()) return Rejected(what + " must be an amount such as \"500.00\".");
  // A JSON number is turned back into its text, so 500 and "500" go through the same rule.
  const LeadingNumber number = ReadLeadingNumber(value.is_string() ? value.get<std::string>() : value.dump());
  if (number.kind == LeadingNumber::Kind::NotANumber) return Rejected(what + " is not a number.");
  // Two decimal places give whole cents: "500.00" becomes 50000. `cents` is set only after every
  // check, so a refused amount leaves the caller's value as it was.
  const std::optional<Cents> read = ScaledValue(number, 2, kMaxAmount);
  if (!read) return Rejected(what + " is too large.");
  if (*read < 0) return Rejected(what + " is negative.");
  cents = *read;
  return base::Status::Ok();
}

base::Status ReadBudget(const json& request, Request& out) {
  const auto found = request.find("budget");
  // Missing, null and empty text all mean that no budget was given, which leaves `out.budget`
  // unset; an amount of 0 is a budget.
  if (found == request.end() || found->is_null() || (found->is_string() && found->get<std::string>().empty())) {
    return base::Status::Ok();
  }
  Cents budget = 0;
  const base::Status read = ReadAmount(*found, "The budget", budget);
  if (read) out.budget = budget;
  return read;
}

base::Status ReadOrder(const json& request, Request& out) {
  const auto found = request.find("order");
  // Relies on the strategy having been read already. Under the other strategies an order is
  // ignored, even a malformed one.
  if (out.strategy != Strategy::Custom) return base::Status::Ok();
  if (found == request.end() || !found->is_array()) return Rejected("A custom order needs \"order\", a list of debt ids.");
  for (const json& id : *found) {
    if (!id.is_number_integer()) return Rejected("The order must list debt ids (whole numbers).");
    // Ids are taken as they come: neither repeats nor ids of no stored debt are looked for here.
    out.order.push_back(id.get<int64_t>());
  }
  return base::Status::Ok();
}

base::Status ReadExtras(const json& request, Request& out) {
  const auto found = request.find("extras");
  if (found == request.end() || found->is_null()) return base::Status::Ok();
  if (!found->is_array()) return Rejected("\"extras\" must be a list of {\"month\",\"amount\"}.");
  // Checked before the loop, so an overlong list is refused without reading its entries.
  if (found->size() > kMaxExtras) return Rejected("There are more than 1,200 extra payments.");
  for (const json& extra : *found) {
    if (!extra.is_object() || !extra.contains("month") || !extra.contains("amount")) {
      return Rejected("Each extra payment needs a \"month\" and an \"amount\".");
    }
    const json& month = extra["month"];
    // The range is tested on the 64-bit value, which makes the narrowing to int below lossless.
    if (!month.is_number_integer() || month.get<int64_t>() < 1 || month.get<int64_t>() > kMaxMonths) {
      return Rejected("An extra payment's month must be a whole number from 1 to 1200.");
    }
    Extra read{static_cast<int>(month.get<int64_t>()), 0};
    const base::Status amount = ReadAmount(extra["amount"], "An extra payment's amount", read.amount);
    if (!amount) return amount;
    // Two extras for the same month stay two entries; nothing is added up here.
    out.extras.push_back(read);
  }
  return base::Status::Ok();
}

base::Status ReadScheduleDetail(const json& request, Request& out) {
  const auto found = request.find("schedule");
  if (found == request.end() || found->is_null()) return base::Status::Ok();
  // Full needs no assignment, being what a request without "schedule" gets. A value of another
  // JSON type equals neither text and is refused below.
  if (*found == "full") return base::Status::Ok();
  if (*found != "balances") return Rejected("\"schedule\" must be \"full\" or \"balances\".");
  out.schedule = ScheduleDetail::Balances;
  return base::Status::Ok();
}

base::Status ReadStart(const json& request, Request& out) {
  const auto found = request.find("start");
  if (found == request.end() || found->is_null() || (found->is_string() && found->get<std::string>().empty())) {
    return base::Status::Ok();
  }
  // A start that is not text ends up empty like an unreadable one, so both get the same refusal.
  // With no start at all, the current month set by ReadRequest stands.
  const std::optional<MonthIndex> start = found->is_string() ? ReadMonth(found->get<std::string>()) : std::nullopt;
  if (!start) return Rejected("The start must be a month written YYYY-MM.");
  out.start = *start;
  return base::Status::Ok();
}

// Appends `"1234.56"`: the digits go straight into `out`, as a schedule has millions of them.
void AppendQuotedCents(std::string& out, Cents cents) {
  // Negating as unsigned keeps the lowest 64-bit value from overflowing, which a signed minus
  // would not.
  const uint64_t size = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  // The longest text takes 23 bytes: two quotes, a sign, 17 digits, the point and two decimals.
  char text[32];
  char* end = text;
  *end++ = '"';
  if (cents < 0) *end++ = '-';
  end = std::to_chars(end, text + sizeof text, size / 100).ptr;
  // The two decimals are written one by one to keep a leading zero: -1205 splits into 12 and 5 and
  // becomes "-12.05".
  const unsigned fraction = static_cast<unsigned>(size % 100);
  *end++ = '.';
  *end++ = static_cast<char>('0' + fraction / 10);
  *end++ = static_cast<char>('0' + fraction % 10);
  *end++ = '"';
  out.append(text, end);
}

// Appends `values` (one row of the schedule) as a JSON list of amount texts.
void AppendAmounts(std::string& out, const std::vector<Cents>& values, size_t from, size_t count) {
  out += '[';
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    AppendQuotedCents(out, values[from + i]);
  }
  out += ']';
}

// The key is written without escaping, so it must be a plain name. Separating commas are the
// caller's part, here and in AppendOptionalInt.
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
  // `out += '{'` yields `out` itself, so the brace is written before the field is appended; the
  // other writers chain their commas the same way.
  AppendOptionalInt(out += '{', "months", run.months);
  out += ",\"debtFree\":";
  if (run.months) base::AppendJsonString(out, MonthText(start + *run.months - 1));  // 0 months: the month before
  else out += "null";
  AppendAmount(out += ',', "interest", run.interest);
  AppendAmount(out += ',', "paid", run.paid);
  out += '}';
}

// The run's lists run parallel to the portfolio's debts, so one index serves them all.
void AppendDebts(std::string& out, const Plan& plan) {
  out += "\"debts\":[";
  for (size_t i = 0; i < plan.portfolio.debts.size(); ++i) {
    const PlannedDebt& debt = plan.portfolio.debts[i];
    out += i > 0 ? ",{\"id\":" : "{\"id\":";
    out += std::to_string(debt.id) + ",\"name\":";
    base::AppendJsonString(out, debt.name);
    AppendOptionalInt(out += ',', "payoffMonth", plan.run.payoffMonth[i]);
    AppendAmount(out += ',', "interest", plan.run.interestByDebt[i]);
    // A rank of 0 or less means the debt has none and is written as null.
    const int rank = plan.run.rank[i];
    AppendOptionalInt(out += ',', "rank", rank > 0 ? std::optional<int>(rank) : std::nullopt);
    out += '}';
  }
  out += ']';
}

void AppendSchedule(std::string& out, const Plan& plan) {
  const size_t width = plan.portfolio.debts.size();
  const bool full = plan.request.schedule == ScheduleDetail::Full;
  // Room for the whole schedule at once (a month's fields and about a dozen bytes an amount),
  // so a large answer is not copied over and over as it grows.
  out.reserve(out.size() + static_cast<size_t>(plan.run.scheduledMonths) * (80 + (full ? 3 : 1) * 12 * width));
  out += "\"schedule\":[";
  for (int month = 1; month <= plan.run.scheduledMonths; ++month) {
    // Each list holds a row of `width` amounts for every month, so month 3 of 4 debts starts at
    // place 8.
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
  // The plan's own run joins the others by pointer, so no run is copied. `compare` should not hold
  // the requested strategy again, or its key would be written twice.
  std::vector<std::pair<Strategy, const Run*>> runs = {{plan.request.strategy, &plan.run}};
  for (const auto& [strategy, run] : plan.compare) runs.emplace_back(strategy, &run);
  // The outer loop fixes the order of the keys, whatever order the runs were made in; a strategy
  // without a run is left out.
  for (const Strategy strategy : {Strategy::Avalanche, Strategy::Snowball, Strategy::Interest, Strategy::Minimums,
                                  Strategy::Current, Strategy::Custom}) {
    for (const auto& [which, run] : runs) {
      if (which != strategy) continue;
      // Each summary ends in a closing brace, so an opening one at the end of `out` means that
      // nothing has been written yet.
      if (out.back() != '{') out += ',';
      base::AppendJsonString(out, StrategyName(strategy));
      out += ':';
      AppendSummary(out, *run, plan.request.start);
    }
  }
  out += '}';
}

// Leaves the object open, so that a warning can add its own amounts; the caller writes the closing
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
    if (out.back() != '[') out += ',';
    AppendNotice(out, warning.id, warning.name, warning.text);
    if (warning.covers) AppendAmount(out += ',', "covers", *warning.covers);
    if (warning.inSixtyMonths) AppendAmount(out += ',', "inSixtyMonths", *warning.inSixtyMonths);
    out += '}';
  }
  out += "],\"skipped\":[";
  for (const Notice& skipped : plan.portfolio.skipped) {
    if (out.back() != '[') out += ',';
    AppendNotice(out, skipped.id, skipped.name, skipped.text);
    out += '}';
  }
  out += ']';
}

// The first month's payments with the days they are due, in the order they fall due, and
// their total: what the page lists as this month's payments.
void AppendFirstMonth(std::string& out, const Plan& plan) {
  out += "\"firstMonth\":{\"date\":\"" + MonthText(plan.request.start) + "\",\"payments\":[";
  Cents total = 0;
  // Month 1 is the start month. `payment.debt` is a place in the portfolio's list, not a debt id.
  for (const DuePayment& payment : PaymentsDue(plan, 1)) {
    const PlannedDebt& debt = plan.portfolio.debts[payment.debt];
    out += out.back() == '[' ? "{\"id\":" : ",{\"id\":";
    out += std::to_string(debt.id) + ",\"name\":";
    base::AppendJsonString(out, debt.name);
    out += ",\"due\":";
    out += payment.due ? '"' + DateText(*payment.due) + '"' : std::string("null");
    AppendAmount(out += ',', "amount", payment.amount);
    out += '}';
    // Summed from the amounts listed, so the total always matches the lines above it.
    total += payment.amount;
  }
  AppendAmount(out += "],", "total", total);
  out += '}';
}

}  // namespace

// The length is checked before any digit is read, so the lambda cannot run past the text. It gives
// -1 for anything but digits, which the range test then refuses. "2027-01" gives 24324.
std::optional<MonthIndex> ReadMonth(std::string_view text) {
  const auto digits = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  const int year = digits(0, 4);
  const int month = digits(5, 2);
  // The upper year leaves room for the longest plan: 1,200 months from 9899-12 end in 9999-11,
  // still four digits.
  if (year < 1900 || year > 9899 || month < 1 || month > 12) return std::nullopt;
  return year * 12 + month - 1;
}

std::string MonthText(MonthIndex month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", month / 12, month % 12 + 1);
  return text;
}

// Refuses with the first fault found, at which point `out` may be partly filled, so it is to be
// used only after an Ok status.
base::Status ReadRequest(std::string_view text, MonthIndex currentMonth, Request& out) {
  const json request = json::parse(text, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return Rejected("The request is not a JSON object.");
  // Starting afresh lets a caller reuse one Request, as DueAmounts does, without the lists of the
  // earlier one staying in it.
  out = Request{};
  out.start = currentMonth;
  if (const auto strategy = request.find("strategy"); strategy != request.end() && !strategy->is_null()) {
    const std::optional<Strategy> named =
        strategy->is_string() ? StrategyNamed(strategy->get<std::string>()) : std::nullopt;
    if (!named) return Rejected("Unknown strategy: use avalanche, snowball, interest or custom.");
    out.strategy = *named;
  }
  // These run after the strategy is set because ReadOrder depends on it.
  for (const auto read : {ReadBudget, ReadOrder, ReadExtras, ReadStart, ReadScheduleDetail}) {
    const base::Status status = read(request, out);
    if (!status) return status;
  }
  return base::Status::Ok();
}

// Each part writes its own key and value and the commas go in between here, so a new part needs
// its own `out += ','`.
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

}  // namespace plan
