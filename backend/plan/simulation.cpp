#include "backend/plan/simulation.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace plan {
namespace {

constexpr int64_t kRateDivisor = 1200 * 1'000'000;  // months a year x millionths in a percent
constexpr int64_t kPercentDivisor = 100 * 1'000'000;  // a hundred percent in millionths

// The plain formula in 128 bits; kept out of the month's loop.
[[gnu::noinline]] Cents WideShare(Cents amount, int64_t numerator, int64_t divisor) {
  return static_cast<Cents>((static_cast<__int128>(amount) * numerator + divisor / 2) / divisor);
}

// amount x numerator / kDivisor, rounded half up, for an amount of 0 or more. Up to `narrow`
// (NarrowLimit) the product fits in 64 bits, and the division by a constant is a
// multiplication; past it the plain formula in 128 bits gives the same result.
template <int64_t kDivisor>
Cents Share(Cents amount, int64_t numerator, Cents narrow) {
  if (amount <= narrow) [[likely]] {
    return static_cast<Cents>(static_cast<uint64_t>(amount * numerator + kDivisor / 2) / uint64_t{kDivisor});
  }
  return WideShare(amount, numerator, kDivisor);
}

// The largest amount whose product with `numerator` (and the rounding) fits in 64 bits.
Cents NarrowLimit(int64_t numerator, int64_t divisor) {
  return numerator <= 0 ? std::numeric_limits<Cents>::max() : (std::numeric_limits<int64_t>::max() - divisor / 2) / numerator;
}

// A month's interest on a balance of 0 or more; none past the ceiling. `narrow`: NarrowLimit
// of the rate, or the ceiling when that is less.
Cents InterestOn(Cents balance, MicroPercent rate, Cents narrow) {
  if (balance <= narrow) [[likely]] return Share<kRateDivisor>(balance, rate, narrow);
  return balance > kBalanceCeiling ? 0 : WideShare(balance, rate, kRateDivisor);
}

__int128 MonthlyWeight(const PlannedDebt& debt) { return static_cast<__int128>(debt.balance) * debt.rate; }

// A debt's terms as a run follows them. A fixed minimum is a floor with no percent, so both
// kinds of minimum are worked out the same way.
struct DebtTerms {
  MicroPercent rate = 0;     // this month's: the intro rate during the intro, then its own
  MicroPercent ownRate = 0;
  MicroPercent percent = 0;  // a minimum rule's percent of the balance
  Cents fixed = 0;           // the fixed minimum or the rule's floor, or a payment to make at least
  bool rule = false;         // the minimum follows the balance
  bool plusInterest = false;
  bool deferring = false;    // in a deferred intro
  Cents putOff = 0;          // the interest it has put off so far
  Cents carried = 0;         // that interest, charged in the month after the intro
  Cents interestNarrow = 0;  // InterestOn's `narrow` at either rate
  Cents percentNarrow = 0;   // NarrowLimit of the percent
};

DebtTerms TermsOf(const PlannedDebt& debt, Cents atLeast) {
  DebtTerms terms;
  terms.ownRate = debt.rate;
  terms.rate = debt.intro ? debt.intro->rate : debt.rate;
  terms.deferring = debt.intro && debt.intro->deferred;
  Cents floor = debt.minimum;
  if (debt.minimumRule) {
    terms.percent = debt.minimumRule->percent;
    floor = debt.minimumRule->floor;
    terms.plusInterest = debt.minimumRule->plusInterest;
    terms.rule = true;
  }
  terms.fixed = std::max({floor, atLeast, Cents{0}});
  terms.interestNarrow = std::min(kBalanceCeiling, NarrowLimit(std::max(terms.rate, terms.ownRate), kRateDivisor));
  terms.percentNarrow = NarrowLimit(terms.percent, kPercentDivisor);
  return terms;
}

// From the first month after an intro the debt's own rate applies; a deferred one charges
// what it put off.
void EndIntro(DebtTerms& terms) {
  terms.rate = terms.ownRate;
  if (terms.deferring) terms.carried = terms.putOff;
  terms.deferring = false;
}

struct DebtMonth {
  Cents interest = 0;  // with any deferred interest charged this month
  Cents payment = 0;
  Cents left = 0;      // the balance after the payment
};

// A month's payment once its interest is added to the balance (`due`): the minimum, or more
// when `fixed` asks, but never more than is due.
Cents PaymentOf(const DebtTerms& terms, Cents due, Cents interest) {
  Cents minimum = terms.fixed;
  if (terms.rule) {
    minimum = std::max(minimum, Share<kPercentDivisor>(due, terms.percent, terms.percentNarrow) +
                                    (terms.plusInterest ? interest : 0));
  }
  return std::min(due, minimum);
}

// One debt's month, for every run: a deferred intro keeps what the own rate would charge on
// the opening balance; interest put off before is added first; then the month's interest
// (none past the ceiling) and the payment.
inline DebtMonth MonthOf(DebtTerms& terms, Cents balance) {
  DebtMonth month;
  Cents carried = 0;
  if (terms.deferring || terms.carried != 0) [[unlikely]] {
    if (terms.deferring) terms.putOff += InterestOn(balance, terms.ownRate, terms.interestNarrow);
    carried = std::exchange(terms.carried, 0);
    balance += carried;
  }
  const Cents own = InterestOn(balance, terms.rate, terms.interestNarrow);
  const Cents due = balance + own;
  month.interest = own + carried;
  month.payment = PaymentOf(terms, due, month.interest);
  month.left = due - month.payment;
  return month;
}

struct MonthSums {
  Cents interest = 0;
  Cents spent = 0;
  bool paidOff = false;  // some debt's balance came to 0
};

// The month an intro ends in (the first month at the debt's own rate) for one debt.
struct IntroEnd {
  int month = 0;
  size_t debt = 0;
};

// The state of one run, with the debts still owing kept apart so that paid-off debts cost
// nothing in later months.
class Month {
 public:
  Month(const std::vector<PlannedDebt>& debts, const Rules& rules, Run& run)
      : rules_(rules), run_(run), balance_(debts.size()), terms_(debts.size()), budget_(rules.budget) {
    Restart();
    run_.payoffMonth.assign(debts.size(), std::nullopt);
    run_.interestByDebt.assign(debts.size(), 0);
    run_.rank.assign(debts.size(), 0);
    for (size_t i = 0; i < debts.size(); ++i) {
      balance_[i] = std::max<Cents>(debts[i].balance, 0);
      terms_[i] = TermsOf(debts[i], rules.strategy == Strategy::Current ? debts[i].actual : 0);
      if (balance_[i] == 0) run_.payoffMonth[i] = 0;
      else owing_.push_back(i);
      if (balance_[i] > 0 && debts[i].intro) introEnds_.push_back({debts[i].intro->months + 1, i});
    }
    std::stable_sort(introEnds_.begin(), introEnds_.end(), [](const IntroEnd& a, const IntroEnd& b) { return a.month < b.month; });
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
    run_.leftOver = balance_;
  }

  bool Done() const { return owing_.empty() || run_.scheduledMonths >= rules_.lastMonth; }

  void Step() {
    const int month = ++run_.scheduledMonths;
    ClearPaidOff();
    FollowBudgetSteps(month);
    EndIntros(month);
    const MonthSums sums = AccrueAndPayMinimums();
    Cents moved = 0;
    bool paidOff = sums.paidOff;
    if (MovesPaymentsOn(rules_.strategy)) {
      if (sums.spent > budget_) CountShortMonth(month, sums.spent - budget_);
      moved = MoveOn(budget_ - sums.spent + ExtraFor(month), paidOff);
    }
    Settle(month, sums.spent + moved, paidOff);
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
    run_.shortMonths = 0;
    run_.firstShortMonth = 0;
    run_.largestShortfall = 0;
    for (auto* column : Columns()) column->clear();
  }

  Cents ExtraFor(int month) const {
    return static_cast<size_t>(month) <= rules_.extras.size() ? rules_.extras[month - 1] : 0;
  }

  void FollowBudgetSteps(int month) {
    for (; nextStep_ < rules_.budgetSteps.size() && rules_.budgetSteps[nextStep_].month <= month; ++nextStep_) {
      budget_ = rules_.budgetSteps[nextStep_].budget;
    }
  }

  void EndIntros(int month) {
    for (; nextIntroEnd_ < introEnds_.size() && introEnds_[nextIntroEnd_].month <= month; ++nextIntroEnd_) {
      EndIntro(terms_[introEnds_[nextIntroEnd_].debt]);
    }
  }

  // The month's interest and minimums (or for "current" its actual payment when that is more)
  // of the owing debts.
  MonthSums AccrueAndPayMinimums() {
    MonthSums sums;
    for (const size_t i : owing_) {
      const DebtMonth month = MonthOf(terms_[i], balance_[i]);
      interestThisMonth_[i] = month.interest;
      run_.interestByDebt[i] += month.interest;
      paidThisMonth_[i] = month.payment;
      balance_[i] = month.left;
      sums.interest += month.interest;
      sums.spent += month.payment;
      sums.paidOff = sums.paidOff || month.left == 0;
    }
    run_.interest += sums.interest;
    return sums;
  }

  void CountShortMonth(int month, Cents shortfall) {
    if (run_.shortMonths++ == 0) run_.firstShortMonth = month;
    run_.largestShortfall = std::max(run_.largestShortfall, shortfall);
  }

  // The rest of the month's money, debt by debt in the strategy's order; the amount moved.
  // `paidOff` is set when a debt is paid off by it.
  Cents MoveOn(Cents left, bool& paidOff) {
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
      paidOff = paidOff || balance_[i] == 0;
    }
    return moved;
  }

  // The debts paid off this month leave the owing ones (a pass over them only in such months).
  void Settle(int month, Cents paid, bool paidOff) {
    run_.paid += paid;
    if (!paidOff) return;
    std::erase_if(owing_, [&](size_t i) {
      if (balance_[i] != 0) return false;
      run_.payoffMonth[i] = month;
      justPaidOff_.push_back(i);
      return true;
    });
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
  std::vector<DebtTerms> terms_;
  Cents budget_;  // this month's
  size_t nextStep_ = 0;
  std::vector<IntroEnd> introEnds_;  // in month order
  size_t nextIntroEnd_ = 0;
  std::vector<size_t> owing_;
  std::vector<size_t> justPaidOff_;
  std::vector<size_t> order_;
  size_t nextInOrder_ = 0;  // every debt before this place in the order is paid off
  std::vector<Cents> paidThisMonth_;
  std::vector<Cents> interestThisMonth_;
};

}  // namespace

AloneRun RunAlone(const PlannedDebt& debt, Cents payment, int months) {
  Cents balance = std::max<Cents>(debt.balance, 0);
  if (balance == 0) return {true, 0};
  DebtTerms terms = TermsOf(debt, payment);
  const int ownRateFrom = debt.intro ? debt.intro->months + 1 : 0;
  Cents paid = 0;
  for (int month = 1; month <= months; ++month) {
    if (month == ownRateFrom) EndIntro(terms);
    const DebtMonth now = MonthOf(terms, balance);
    balance = now.left;
    paid += now.payment;
    if (balance == 0) return {true, paid};
  }
  return {false, paid};
}

Cents MonthlyInterest(Cents balance, MicroPercent rate) { return WideShare(balance, rate, kRateDivisor); }

Cents PercentOf(Cents balance, MicroPercent percent) { return WideShare(balance, percent, kPercentDivisor); }

Cents MinimumDue(const PlannedDebt& debt, Cents due, Cents interest) { return PaymentOf(TermsOf(debt, 0), due, interest); }

FirstMonth FirstMonthOf(const PlannedDebt& debt) {
  DebtTerms terms = TermsOf(debt, 0);
  const DebtMonth first = MonthOf(terms, std::max<Cents>(debt.balance, 0));
  return {first.interest, first.payment};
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

}  // namespace plan
