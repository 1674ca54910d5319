// The planner's month loop as it was at 6f9ef2b, before per-debt terms: the baseline the
// benchmark runs side by side with today's loop on the same debts. Only the namespace and
// the names of the types it shares with today's planner differ from that version.
#include "bench/baseline/simulation_6f9ef2b.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace plan_6f9ef2b {
namespace {

constexpr int64_t kRateDivisor = 1200 * 1'000'000;  // months a year x millionths in a percent

__int128 MonthlyWeight(const PlannedDebt& debt) { return static_cast<__int128>(debt.balance) * debt.rate; }

// The state of one run, with the debts still owing kept apart so that paid-off debts cost
// nothing in later months.
class Month {
 public:
  Month(const std::vector<PlannedDebt>& debts, const Rules& rules, Run& run)
      : rules_(rules), run_(run), balance_(debts.size()), fastLimit_(debts.size()), rate_(debts.size()),
        fixedPayment_(debts.size()) {
    Restart();
    run_.payoffMonth.assign(debts.size(), std::nullopt);
    run_.interestByDebt.assign(debts.size(), 0);
    run_.rank.assign(debts.size(), 0);
    for (size_t i = 0; i < debts.size(); ++i) {
      balance_[i] = std::max<Cents>(debts[i].balance, 0);
      rate_[i] = debts[i].rate;
      fixedPayment_[i] = rules.strategy == Strategy::Current ? debts[i].actual : debts[i].minimum;
      fastLimit_[i] = debts[i].rate == 0 ? std::numeric_limits<Cents>::max()
                                         : (std::numeric_limits<int64_t>::max() - kRateDivisor) / debts[i].rate;
      if (balance_[i] == 0) run_.payoffMonth[i] = 0;
      else owing_.push_back(i);
    }
    if (MovesPaymentsOn(rules.strategy)) {
      order_ = rules.strategy == Strategy::Custom ? rules.customOrder : PaymentOrder(debts, rules.strategy);
      for (size_t place = 0; place < order_.size(); ++place) run_.rank[order_[place]] = static_cast<int>(place) + 1;
    }
    if (rules.keepSchedule) {  // room for the longest run at once: pages are only touched as rows are written
      const size_t cells = static_cast<size_t>(rules.lastMonth) * debts.size();
      for (auto* column : Columns()) column->reserve(cells);
    }
    paidThisMonth_.assign(debts.size(), 0);
    interestThisMonth_.assign(debts.size(), 0);
  }

  void Finish() {
    if (owing_.empty()) run_.months = run_.scheduledMonths;
  }

  bool Done() const { return owing_.empty() || run_.scheduledMonths >= rules_.lastMonth; }

  void Step() {
    const int month = ++run_.scheduledMonths;
    ClearPaidOff();
    const Cents spent = AccrueAndPayFixedAmounts();
    const Cents moved = MovesPaymentsOn(rules_.strategy) ? MoveOn(rules_.budget - spent + ExtraFor(month)) : 0;
    Settle(month, spent + moved);
    if (rules_.keepSchedule) Record();
  }

 private:
  std::array<std::vector<Cents>*, 3> Columns() { return {&run_.payments, &run_.interestCharged, &run_.balances}; }

  // Everything of an earlier run goes but the schedule's room.
  void Restart() {
    run_.months.reset();
    run_.interest = 0;
    run_.paid = 0;
    run_.scheduledMonths = 0;
    for (auto* column : Columns()) column->clear();
  }

  Cents ExtraFor(int month) const {
    return static_cast<size_t>(month) <= rules_.extras.size() ? rules_.extras[month - 1] : 0;
  }

  // Interest first, then each debt's fixed payment; the sums are kept locally so the loop
  // stays in registers (a run is millions of debt-months).
  Cents AccrueAndPayFixedAmounts() {
    Cents interestSum = 0;
    Cents spent = 0;
    Cents* interestByDebt = run_.interestByDebt.data();
    for (const size_t i : owing_) {
      const Cents balance = balance_[i];
      const Cents interest = balance > kBalanceCeiling ? 0
                             : balance <= fastLimit_[i] ? (balance * rate_[i] + kRateDivisor / 2) / kRateDivisor
                                                        : MonthlyInterest(balance, rate_[i]);
      interestThisMonth_[i] = interest;
      interestByDebt[i] += interest;
      interestSum += interest;
      const Cents payment = std::min(fixedPayment_[i], balance + interest);
      paidThisMonth_[i] = payment;
      balance_[i] = balance + interest - payment;
      spent += payment;
      if (balance_[i] == 0) justPaidOff_.push_back(i);
    }
    run_.interest += interestSum;
    return spent;
  }

  // The rest of the month's money, debt by debt in the strategy's order; the amount moved.
  Cents MoveOn(Cents left) {
    Cents moved = 0;
    while (nextInOrder_ < order_.size() && balance_[order_[nextInOrder_]] == 0) ++nextInOrder_;
    for (size_t place = nextInOrder_; place < order_.size() && left > 0; ++place) {
      const size_t i = order_[place];
      if (balance_[i] == 0) continue;
      const Cents payment = std::min(left, balance_[i]);
      paidThisMonth_[i] += payment;
      balance_[i] -= payment;
      left -= payment;
      moved += payment;
      if (balance_[i] == 0) justPaidOff_.push_back(i);
    }
    return moved;
  }

  // The debts paid off this month leave the owing ones (a pass over them only in such months).
  void Settle(int month, Cents paid) {
    run_.paid += paid;
    if (justPaidOff_.empty()) return;
    for (const size_t i : justPaidOff_) run_.payoffMonth[i] = month;
    std::erase_if(owing_, [&](size_t i) { return balance_[i] == 0; });
  }

  // A debt paid off last month pays and is charged nothing from now on, so that every
  // month's figures can be recorded as whole rows.
  void ClearPaidOff() {
    for (const size_t i : justPaidOff_) paidThisMonth_[i] = interestThisMonth_[i] = 0;
    justPaidOff_.clear();
  }

  void Record() {
    run_.payments.insert(run_.payments.end(), paidThisMonth_.begin(), paidThisMonth_.end());
    run_.interestCharged.insert(run_.interestCharged.end(), interestThisMonth_.begin(), interestThisMonth_.end());
    run_.balances.insert(run_.balances.end(), balance_.begin(), balance_.end());
  }

  const Rules& rules_;
  Run& run_;
  std::vector<Cents> balance_;
  std::vector<Cents> fastLimit_;  // balances up to this size take the 64-bit interest path
  std::vector<MicroPercent> rate_;
  std::vector<Cents> fixedPayment_;  // the minimum, or for "current" the actual payment
  std::vector<size_t> owing_;
  std::vector<size_t> justPaidOff_;
  std::vector<size_t> order_;
  size_t nextInOrder_ = 0;  // every debt before this place in the order is paid off
  std::vector<Cents> paidThisMonth_;
  std::vector<Cents> interestThisMonth_;
};

}  // namespace

Cents MonthlyInterest(Cents balance, MicroPercent rate) {
  return static_cast<Cents>((static_cast<__int128>(balance) * rate + kRateDivisor / 2) / kRateDivisor);
}

bool MovesPaymentsOn(Strategy strategy) {
  return strategy != Strategy::Minimums && strategy != Strategy::Current;
}

std::vector<size_t> PaymentOrder(const std::vector<PlannedDebt>& debts, Strategy strategy) {
  std::vector<size_t> order;
  for (size_t i = 0; i < debts.size(); ++i) {
    if (debts[i].balance > 0) order.push_back(i);
  }
  const auto byKey = [&](auto key) {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a, b); });
  };
  if (strategy == Strategy::Avalanche) byKey([&](size_t a, size_t b) { return debts[a].rate > debts[b].rate; });
  if (strategy == Strategy::Snowball) byKey([&](size_t a, size_t b) { return debts[a].balance < debts[b].balance; });
  if (strategy == Strategy::Interest) {
    byKey([&](size_t a, size_t b) { return MonthlyWeight(debts[a]) > MonthlyWeight(debts[b]); });
  }
  return order;
}

void Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules, Run& run) {
  Month month(debts, rules, run);
  while (!month.Done()) month.Step();
  month.Finish();
}

Run Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules) {
  Run run;
  Simulate(debts, rules, run);
  return run;
}

}  // namespace plan_6f9ef2b
