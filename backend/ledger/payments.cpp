#include "backend/ledger/payments.hpp"

#include <optional>
#include <variant>

#include "backend/debt/go_bill_json.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/plan/money.hpp"
#include "base/json_string.hpp"
#include "base/log.hpp"

namespace ledger {
namespace {

using Answer = std::pair<std::string, base::Status>;

Answer Refused(std::string text) { return {"", base::Status::Failure(std::move(text))}; }

std::string Quoted(std::string_view text) {
  std::string out;
  base::AppendJsonString(out, text);
  return out;
}

// The amount in cents, or the reason it cannot be paid.
std::variant<plan::Cents, std::string> ReadAmount(const std::string& text) {
  const plan::LeadingNumber number = plan::ReadLeadingNumber(text);
  if (number.kind == plan::LeadingNumber::Kind::NotANumber) return "The amount " + Quoted(text) + " is not a number.";
  if (number.negative && (number.kind == plan::LeadingNumber::Kind::Infinite || !number.digits.empty())) {
    return std::string("The amount must be more than $0.00.");
  }
  const std::optional<int64_t> cents = plan::ScaledValue(number, 2, plan::kMaxAmount);
  // Too large for any balance: the store refuses it as more than the balance.
  if (!cents) return plan::kMaxAmount + 1;
  if (*cents <= 0) return std::string("The amount must be more than $0.00.");
  return *cents;
}

std::string PaymentJson(const Payment& payment) {
  std::string out = "{\"id\":" + std::to_string(payment.id) + ",\"debtId\":" + std::to_string(payment.debtId) +
                    ",\"paidOn\":";
  base::AppendJsonString(out, payment.paidOn);
  out += ",\"amount\":";
  base::AppendJsonString(out, payment.amount);
  out += ",\"balanceBefore\":";
  base::AppendJsonString(out, payment.balanceBefore);
  out += ",\"balanceAfter\":";
  base::AppendJsonString(out, payment.balanceAfter);
  out += ",\"createdAt\":";
  base::AppendJsonString(out, payment.createdAt);
  out += '}';
  return out;
}

Answer BillAnswer(const base::StatusOr<debt::GoBill>& bill) {
  if (!bill.ok()) return {"", bill.status()};
  std::string out;
  debt::AppendGoBill(out, bill.value());
  return {out, base::Status::Ok()};
}

}  // namespace

Payments::Payments(debt::Debt& debts, std::string database, Today today)
    : debts_(debts), database_(std::move(database)), today_(std::move(today)) {
  // A file that cannot take the table yet gets it with its first payment.
  (void)EnsurePaymentsTable(database_);
}

Answer Payments::Record(int64_t debtId, std::string amount, std::string paidOn) {
  const std::variant<plan::Cents, std::string> cents = ReadAmount(amount);
  if (const auto* why = std::get_if<std::string>(&cents)) return Refused(*why);
  const std::optional<base::Date> date = ReadDate(paidOn);
  if (!date) return Refused("The date " + Quoted(paidOn) + " is not a date written YYYY-MM-DD.");
  if (date->year < 1900) return Refused("The date " + paidOn + " is before 1900.");
  if (*date > today_()) return Refused("The date " + paidOn + " is after today.");
  const std::string createdAt = base::UtcTimestampNow();
  return BillAnswer(debts_.ChangeStoredRecord(debtId, [&] {
    return RecordPayment(database_, debtId, std::get<plan::Cents>(cents), paidOn, createdAt);
  }));
}

Answer Payments::Undo(int64_t debtId) {
  return BillAnswer(debts_.ChangeStoredRecord(debtId, [&] { return UndoLastPayment(database_, debtId); }));
}

Answer Payments::History(int64_t debtId) {
  const base::StatusOr<std::vector<Payment>> payments =
      PaymentsOf(database_, debtId == 0 ? std::nullopt : std::optional<int64_t>(debtId));
  if (!payments.ok()) return {"", payments.status()};
  std::string out = "[";
  for (const Payment& payment : payments.value()) {
    if (out.size() > 1) out += ',';
    out += PaymentJson(payment);
  }
  out += ']';
  return {out, base::Status::Ok()};
}

Answer Payments::Progress() {
  const base::StatusOr<std::vector<MonthOwed>> months = OwedByMonth(database_);
  if (!months.ok()) return {"", months.status()};
  std::string out = "[";
  for (const MonthOwed& month : months.value()) {
    if (out.size() > 1) out += ',';
    out += "{\"month\":\"" + month.month + "\",\"owed\":\"" + plan::CentsText(month.owed) + "\",\"paid\":\"" +
           plan::CentsText(month.paid) + "\",\"payments\":" + std::to_string(month.payments) + "}";
  }
  out += ']';
  return {out, base::Status::Ok()};
}

}  // namespace ledger
