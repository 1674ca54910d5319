#include "backend/plan/simulation.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace plan {
namespace {

constexpr int64_t kRateDivisor = 1200 * 1'000'000;  // months a year x millionths in a percent
constexpr int64_t kPercentDivisor = 100 * 1'000'000;  // a hundred percent in millionths

__int128 MonthlyWeight(const PlannedDebt& debt) { return static_cast<__int128>(debt.balance) * debt.rate; }

// The month's interest on a balance up to the fast limit of its rate (below): the product
// and its rounding stay within 64 bits and never below 0, so the division is unsigned,
// which takes fewer instructions than a signed division by the same constant.
inline Cents FastMonthlyInterest(Cents balance, MicroPercent rate) {
  return static_cast<Cents>((static_cast<uint64_t>(balance * rate) + kRateDivisor / 2) / uint64_t{kRateDivisor});
}

// The largest balance whose product with `factor` (plus rounding) stays within 64 bits.
Cents FastLimit(int64_t factor, int64_t divisor) {
  return factor == 0 ? std::numeric_limits<Cents>::max() : (std::numeric_limits<int64_t>::max() - divisor) / factor;
}

// What the month loop needs of one debt, kept together so a month touches one place a debt.
// A fixed minimum is a floor with no percent, so both kinds of minimum take the same path.
struct DebtTerms {
  MicroPercent rate = 0;  // this month's: the intro rate during the intro, then its own
  Cents fastLimit = 0;    // balances up to this size take the 64-bit interest path, at either rate
  MicroPercent percent = 0;
  Cents percentLimit = 0;  // the same for the percent of the balance
  Cents floor = 0;
  Cents plusInterest = 0;  // all ones when the month's interest is added to the minimum, else 0
  Cents atLeast = 0;       // the "current" baseline pays at least the Monthly Actual
  MicroPercent ownRate = 0;
};

DebtTerms TermsOf(const PlannedDebt& debt, Strategy strategy) {
  DebtTerms terms;
  terms.ownRate = debt.rate;
  terms.rate = debt.intro ? debt.intro->rate : debt.rate;
  terms.fastLimit = FastLimit(std::max(terms.rate, terms.ownRate), kRateDivisor);
  terms.floor = debt.minimum;
  if (debt.minimumRule) {
    terms.percent = debt.minimumRule->percent;
    terms.floor = debt.minimumRule->floor;
    terms.plusInterest = debt.minimumRule->plusInterest ? ~Cents{0} : 0;
  }
  terms.percentLimit = FastLimit(terms.percent, kPercentDivisor);
  terms.atLeast = strategy == Strategy::Current ? debt.actual : 0;
  return terms;
}

// The month an intro ends in (the first month at the debt's own rate) for one debt.
struct IntroEnd {
  int month = 0;
  size_t debt = 0;
  bool deferred = false;
};

// The state of one run, with the debts still owing kept apart so that paid-off debts cost
// nothing in later months.
class Month {
 public:
  Month(const std::vector<PlannedDebt>& debts, const Rules& rules, Run& run)
      : rules_(rules),
        run_(run),
        balance_(debts.size()),
        rate_(debts.size()),
        fastLimit_(debts.size()),
        fixed_(debts.size()),
        shares_(debts.size()),
        terms_(debts.size()),
        budget_(rules.budget) {
    Restart();
    run_.payoffMonth.assign(debts.size(), std::nullopt);
    run_.interestByDebt.assign(debts.size(), 0);
    run_.rank.assign(debts.size(), 0);
    for (size_t i = 0; i < debts.size(); ++i) {
      balance_[i] = std::max<Cents>(debts[i].balance, 0);
      terms_[i] = TermsOf(debts[i], rules.strategy);
      rate_[i] = terms_[i].rate;
      fastLimit_[i] = terms_[i].fastLimit;
      fixed_[i] = std::max({terms_[i].floor, terms_[i].atLeast, Cents{0}});
      shares_[i] = {terms_[i].percent, terms_[i].plusInterest};
      anyRule_ = anyRule_ || debts[i].minimumRule.has_value();
      if (balance_[i] == 0) run_.payoffMonth[i] = 0;
      else owing_.push_back(i);
      if (balance_[i] > 0 && debts[i].intro) Intro(i, *debts[i].intro);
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
    KeepDeferredInterest();
    const Cents spent = !carried_.empty() ? (anyRule_ ? AccrueAndPayMinimums<true, true>() : AccrueAndPayMinimums<true, false>())
                        : anyRule_        ? AccrueAndPayMinimums<false, true>()
                                          : AccrueAndPayMinimums<false, false>();
    Cents moved = 0;
    if (MovesPaymentsOn(rules_.strategy)) {
      if (spent > budget_) CountShortMonth(month, spent - budget_);
      moved = MoveOn(budget_ - spent + ExtraFor(month));
    }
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
    run_.shortMonths = 0;
    run_.firstShortMonth = 0;
    run_.largestShortfall = 0;
    for (auto* column : Columns()) column->clear();
  }

  void Intro(size_t i, const IntroRate& intro) {
    introEnds_.push_back({intro.months + 1, i, intro.deferred});
    if (intro.deferred) {
      deferring_.push_back(i);
      if (deferred_.empty()) {
        deferred_.assign(balance_.size(), 0);
        carriedAmount_.assign(balance_.size(), 0);
        deferralOver_.assign(balance_.size(), 0);
      }
    }
  }

  Cents ExtraFor(int month) const {
    return static_cast<size_t>(month) <= rules_.extras.size() ? rules_.extras[month - 1] : 0;
  }

  void FollowBudgetSteps(int month) {
    for (; nextStep_ < rules_.budgetSteps.size() && rules_.budgetSteps[nextStep_].month <= month; ++nextStep_) {
      budget_ = rules_.budgetSteps[nextStep_].budget;
    }
  }

  // From the first month after an intro the debt's own rate applies; a deferred intro that
  // left a balance charges the interest it put off, added before this month's own interest.
  void EndIntros(int month) {
    bool deferralEnded = false;
    for (; nextIntroEnd_ < introEnds_.size() && introEnds_[nextIntroEnd_].month <= month; ++nextIntroEnd_) {
      const IntroEnd& end = introEnds_[nextIntroEnd_];
      terms_[end.debt].rate = rate_[end.debt] = terms_[end.debt].ownRate;
      if (!end.deferred) continue;
      deferralEnded = true;
      deferralOver_[end.debt] = 1;
      if (balance_[end.debt] > 0 && deferred_[end.debt] > 0) {
        carried_.push_back(end.debt);
        carriedAmount_[end.debt] = deferred_[end.debt];
      }
    }
    // Every debt whose deferral ended leaves the list at once (many intros end together).
    if (deferralEnded) std::erase_if(deferring_, [&](size_t i) { return deferralOver_[i] != 0; });
  }

  // What the debt's own rate would charge on this month's opening balance, kept for a
  // deferred intro.
  void KeepDeferredInterest() {
    for (const size_t i : deferring_) {
      const Cents balance = balance_[i];
      if (balance <= 0 || balance > kBalanceCeiling) continue;
      const MicroPercent rate = terms_[i].ownRate;
      deferred_[i] += balance <= terms_[i].fastLimit ? FastMonthlyInterest(balance, rate) : MonthlyInterest(balance, rate);
    }
  }

  // Interest first, then each debt's minimum (or for "current" its actual payment when that
  // is more); the sums are kept locally so the loop stays in registers (a run is millions of
  // debt-months). `kCarried`: some debt is charged its deferred interest this month. `kRules`:
  // some debt's minimum follows its balance; without any, every minimum is a fixed amount and
  // the loop reads only the rate, its limit and that amount of each debt, as it did before
  // minimum rules (the month loop is most of a plan's time).
  template <bool kCarried, bool kRules>
  Cents AccrueAndPayMinimums() {
    if constexpr (kCarried) {
      for (const size_t i : carried_) balance_[i] += carriedAmount_[i];
    }
    Cents interestSum = 0;
    Cents spent = 0;
    Cents* interestByDebt = run_.interestByDebt.data();
    const MicroPercent* rates = rate_.data();
    const Cents* fastLimits = fastLimit_.data();
    const Cents* fixed = fixed_.data();
    const MinimumShare* shares = shares_.data();
    // Balances, rates and percents are never below 0 here: the 64-bit paths divide unsigned,
    // which takes fewer instructions than a signed division by the same constant.
    for (const size_t i : owing_) {
      const Cents balance = balance_[i];
      const MicroPercent rate = rates[i];
      Cents interest = balance > kBalanceCeiling ? 0
                       : balance <= fastLimits[i]
                           ? FastMonthlyInterest(balance, rate)
                           : MonthlyInterest(balance, rate);
      const Cents due = balance + interest;
      if constexpr (kCarried) interest += carriedAmount_[i];
      Cents payment = 0;
      if constexpr (kRules) {
        // The minimum of a rule, max(floor, percent of the balance + the interest when asked),
        // and the fixed minimum of a debt without one (a percent of 0) alike.
        const MinimumShare& rule = shares[i];
        Cents product = 0;
        const Cents share = __builtin_mul_overflow(due, rule.percent, &product)
                                ? PercentOf(due, rule.percent)
                                : static_cast<Cents>((static_cast<uint64_t>(product) + kPercentDivisor / 2) /
                                                     uint64_t{kPercentDivisor});
        payment = std::min(std::max(fixed[i], share + (interest & rule.plusInterest)), due);
      } else {
        payment = std::min(fixed[i], due);
      }
      interestThisMonth_[i] = interest;
      interestByDebt[i] += interest;
      interestSum += interest;
      paidThisMonth_[i] = payment;
      balance_[i] = due - payment;
      spent += payment;
      if (balance_[i] == 0) justPaidOff_.push_back(i);
    }
    run_.interest += interestSum;
    if constexpr (kCarried) {
      for (const size_t i : carried_) carriedAmount_[i] = 0;
      carried_.clear();
    }
    return spent;
  }

  void CountShortMonth(int month, Cents shortfall) {
    if (run_.shortMonths++ == 0) run_.firstShortMonth = month;
    run_.largestShortfall = std::max(run_.largestShortfall, shortfall);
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
  // What the loop reads of every debt every month, each in a list of its own: the month's
  // rate, the largest balance for the 64-bit interest path, and the fixed minimum (or the
  // "current" baseline's payment) of a debt without a minimum rule.
  std::vector<MicroPercent> rate_;
  std::vector<Cents> fastLimit_;
  std::vector<Cents> fixed_;
  // And of a debt whose minimum follows its balance, side by side: its percent, and all ones
  // when the month's interest is added to the minimum (else 0).
  struct MinimumShare {
    MicroPercent percent = 0;
    Cents plusInterest = 0;
  };
  std::vector<MinimumShare> shares_;
  bool anyRule_ = false;
  std::vector<DebtTerms> terms_;
  Cents budget_;  // this month's
  size_t nextStep_ = 0;
  std::vector<IntroEnd> introEnds_;  // in month order
  size_t nextIntroEnd_ = 0;
  std::vector<size_t> deferring_;  // debts in a deferred intro
  std::vector<Cents> deferred_;     // the interest each has put off so far
  std::vector<char> deferralOver_;  // by debt: its deferral has ended
  std::vector<size_t> carried_;       // the debts charged their deferred interest this month
  std::vector<Cents> carriedAmount_;  // and how much, by debt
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
  const DebtTerms terms = TermsOf(debt, Strategy::Minimums);
  const Cents fixed = std::max({terms.floor, payment, Cents{0}});
  MicroPercent rate = terms.rate;
  const int ownRateFrom = debt.intro ? debt.intro->months + 1 : 0;
  bool deferring = debt.intro && debt.intro->deferred;
  Cents deferred = 0;
  Cents paid = 0;
  // The month loop's steps for one debt: the intro ends (charging what a deferred one put
  // off), the deferred interest grows, then interest and the payment.
  for (int month = 1; month <= months; ++month) {
    Cents carried = 0;
    if (month == ownRateFrom) {
      rate = terms.ownRate;
      if (deferring) carried = deferred;
      deferring = false;
    }
    if (deferring && balance <= kBalanceCeiling) {
      deferred += balance <= terms.fastLimit ? FastMonthlyInterest(balance, terms.ownRate)
                                             : MonthlyInterest(balance, terms.ownRate);
    }
    balance += carried;
    Cents interest = balance > kBalanceCeiling ? 0
                     : balance <= terms.fastLimit ? FastMonthlyInterest(balance, rate)
                                                  : MonthlyInterest(balance, rate);
    const Cents due = balance + interest;
    interest += carried;
    Cents product = 0;
    const Cents share = __builtin_mul_overflow(due, terms.percent, &product)
                            ? PercentOf(due, terms.percent)
                            : static_cast<Cents>((static_cast<uint64_t>(product) + kPercentDivisor / 2) /
                                                 uint64_t{kPercentDivisor});
    const Cents paidNow = std::min(std::max(fixed, share + (interest & terms.plusInterest)), due);
    balance = due - paidNow;
    paid += paidNow;
    if (balance == 0) return {true, paid};
  }
  return {false, paid};
}

Cents MonthlyInterest(Cents balance, MicroPercent rate) {
  return static_cast<Cents>((static_cast<__int128>(balance) * rate + kRateDivisor / 2) / kRateDivisor);
}

Cents PercentOf(Cents balance, MicroPercent percent) {
  return static_cast<Cents>((static_cast<__int128>(balance) * percent + kPercentDivisor / 2) / kPercentDivisor);
}

Cents MinimumDue(const PlannedDebt& debt, Cents due, Cents interest) {
  if (!debt.minimumRule) return std::min(debt.minimum, due);
  const MinimumRule& rule = *debt.minimumRule;
  return std::min(due, std::max(rule.floor, PercentOf(due, rule.percent) + (rule.plusInterest ? interest : 0)));
}

FirstMonth FirstMonthOf(const PlannedDebt& debt) {
  const Cents balance = std::max<Cents>(debt.balance, 0);
  const Cents interest = balance > kBalanceCeiling ? 0 : MonthlyInterest(balance, debt.intro ? debt.intro->rate : debt.rate);
  return {interest, MinimumDue(debt, balance + interest, interest)};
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
