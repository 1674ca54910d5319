#include "backend/plan/simulation.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TALLOWIN_VECTOR_MONTHS 1
#endif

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

// A fraction below 1 of an amount in one multiplication: `factor` is the fraction of 2^64,
// rounded up (FractionFactor), and the high half of the product, rounded half up by the low
// half's top bit, is the amount times the fraction rounded half up to the cent. Exact for an
// amount up to FractionLimit of the fraction's divisor: the factor's excess, amount / 2^64
// at most, stays below the 1 / (2 x divisor) that parts a true quotient from the next half.
inline Cents TimesFraction(Cents amount, uint64_t factor) {
  const unsigned __int128 product = static_cast<unsigned __int128>(static_cast<uint64_t>(amount)) * factor;
  return static_cast<Cents>((product + (static_cast<unsigned __int128>(1) << 63)) >> 64);
}

constexpr Cents FractionLimit(int64_t divisor) {
  return static_cast<Cents>((uint64_t{1} << 63) / static_cast<uint64_t>(divisor)) - 1;
}

// 0 for a numerator of 0 (or below); a numerator of the divisor or more has no factor.
std::optional<uint64_t> FractionFactor(int64_t numerator, int64_t divisor) {
  if (numerator <= 0) return 0;
  if (numerator >= divisor) return std::nullopt;
  return static_cast<uint64_t>(((static_cast<unsigned __int128>(numerator) << 64) + divisor - 1) / divisor);
}

// The largest balance whose product with `factor` (plus rounding) stays within 64 bits.
Cents FastLimit(int64_t factor, int64_t divisor) {
  return factor == 0 ? std::numeric_limits<Cents>::max() : (std::numeric_limits<int64_t>::max() - divisor) / factor;
}

// A debt's terms as a run follows them (the month loop itself reads HotTerms, below). A
// fixed minimum is a floor with no percent, so both kinds of minimum take the same path.
struct DebtTerms {
  MicroPercent rate = 0;  // this month's: the intro rate during the intro, then its own
  Cents fastLimit = 0;    // balances up to this size take the 64-bit division, at either rate
  MicroPercent percent = 0;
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
  terms.atLeast = strategy == Strategy::Current ? debt.actual : 0;
  return terms;
}

// What the month loop reads of one debt every month, in one place: the month's rate as a
// factor (TimesFraction); the largest balance for the loop's 64-bit paths (the interest at
// either rate, the share of a rule's percent, and below the ceiling; -1 when some rate or
// percent has no factor); the fixed minimum (or the "current" baseline's payment, or a
// rule's floor); of a rule its percent as a factor and all ones when the month's interest is
// added to the minimum (else 0); and the interest charged so far. A cache line each.
struct alignas(64) HotTerms {
  uint64_t rateFactor = 0;
  Cents fastLimit = 0;
  Cents fixed = 0;
  uint64_t shareFactor = 0;
  Cents plusInterest = 0;
  Cents interestSoFar = 0;
};

HotTerms HotTermsOf(const DebtTerms& terms) {
  HotTerms hot;
  hot.fixed = std::max({terms.floor, terms.atLeast, Cents{0}});
  hot.plusInterest = terms.plusInterest;
  const auto rateFactor = FractionFactor(terms.rate, kRateDivisor);
  const auto shareFactor = FractionFactor(terms.percent, kPercentDivisor);
  if (!rateFactor || !shareFactor || !FractionFactor(terms.ownRate, kRateDivisor)) {
    hot.fastLimit = -1;
    return hot;
  }
  hot.rateFactor = *rateFactor;
  hot.shareFactor = *shareFactor;
  hot.fastLimit = std::min(kBalanceCeiling, FractionLimit(kRateDivisor));
  if (terms.percent > 0) {
    // The balance with a month's interest (rounded up, at the higher of the two rates) stays
    // within the share's limit.
    const MicroPercent rate = std::max(terms.rate, terms.ownRate);
    hot.fastLimit = std::min(hot.fastLimit, static_cast<Cents>(static_cast<__int128>(FractionLimit(kPercentDivisor) - 1) *
                                                               kRateDivisor / (kRateDivisor + rate)));
  }
  return hot;
}

struct MonthSums {
  Cents interest = 0;
  Cents spent = 0;
  bool paidOff = false;  // some debt's balance came to 0
};

struct DebtMonth {
  Cents interest = 0;  // with any deferred interest charged this month
  Cents due = 0;       // the balance with the month's own interest
  Cents payment = 0;
};

// One debt's month the general way, for the few whose figures need more than the short cuts
// (a balance past its fast limit, or past the ceiling, where no interest is charged): the
// same figures. Kept out of the loop, so that the loop makes no call and its sums stay in
// registers.
[[gnu::noinline]] DebtMonth WideDebtMonth(const HotTerms& hot, const DebtTerms& terms, Cents balance, Cents carried) {
  Cents interest = balance > kBalanceCeiling          ? 0
                   : balance <= terms.fastLimit ? FastMonthlyInterest(balance, terms.rate)
                                                      : MonthlyInterest(balance, terms.rate);
  const Cents due = balance + interest;
  interest += carried;
  return {interest, due,
          std::min(std::max(hot.fixed, PercentOf(due, terms.percent) + (interest & hot.plusInterest)), due)};
}

// One debt's month on the 64-bit paths, for a balance (with any deferred interest charged
// now, `carried`, already added) up to the debt's fast limit. `kRules`: the minimum may
// follow the balance, max(floor, percent of the balance + the interest when asked); a debt
// without a rule has a percent of 0, so its fixed minimum takes the same path. Without
// `kRules`, every minimum is a fixed amount.
template <bool kRules>
inline DebtMonth FastDebtMonth(const HotTerms& hot, Cents balance, Cents carried) {
  Cents interest = TimesFraction(balance, hot.rateFactor);
  const Cents due = balance + interest;
  interest += carried;
  if constexpr (kRules) {
    return {interest, due,
            std::min(std::max(hot.fixed, TimesFraction(due, hot.shareFactor) + (interest & hot.plusInterest)), due)};
  } else {
    return {interest, due, std::min(hot.fixed, due)};
  }
}

// Where one month's loop reads and writes, by debt: the terms (the rest of them for the
// general path), the balances, the month's interest and payments, and the deferred
// interest charged this month (already added to the balances; read only when some is).
// `wide` has room for every debt.
struct MonthLists {
  const size_t* owing = nullptr;
  const size_t* owingEnd = nullptr;
  HotTerms* hot = nullptr;
  const DebtTerms* terms = nullptr;
  Cents* balances = nullptr;
  Cents* interestNow = nullptr;
  Cents* paidNow = nullptr;
  const Cents* carried = nullptr;
  size_t* wide = nullptr;
};

// Interest first, then each debt's minimum (or for "current" its actual payment when that
// is more), for the owing debts. A run is millions of debt-months, so this is a function of
// its own over plain pointers that alias nothing and makes no call: the sums and the place
// in the list stay in registers. `kCarried`: some debt is charged its deferred interest this
// month. `kRules`: some debt's minimum follows its balance; without any, every minimum is a
// fixed amount and the loop reads only the rate, its limit and that amount, as it did before
// minimum rules (most of a plan's time is here). A debt that needs the wide figures is put in
// `wide` and done after the loop.
template <bool kCarried, bool kRules>
MonthSums AccrueAndPay(const MonthLists& lists) {
  const size_t* __restrict owing = lists.owing;
  const size_t* const owingEnd = lists.owingEnd;
  HotTerms* __restrict hot = lists.hot;
  Cents* __restrict balances = lists.balances;
  Cents* __restrict interestNow = lists.interestNow;
  Cents* __restrict paidNow = lists.paidNow;
  const Cents* __restrict carried = lists.carried;
  size_t* __restrict wide = lists.wide;
  Cents interestSum = 0;
  Cents spent = 0;
  bool paidOff = false;
  const auto pay = [&](size_t i, Cents due, Cents interest, Cents payment) {
    const Cents left = due - payment;
    interestNow[i] = interest;
    hot[i].interestSoFar += interest;
    interestSum += interest;
    paidNow[i] = payment;
    balances[i] = left;
    spent += payment;
    paidOff |= left == 0;
  };
  size_t wideCount = 0;
  for (; owing != owingEnd; ++owing) {
    const size_t i = *owing;
    const Cents balance = balances[i];
    if (balance > hot[i].fastLimit) [[unlikely]] {
      wide[wideCount++] = i;
      continue;
    }
    const DebtMonth month = FastDebtMonth<kRules>(hot[i], balance, kCarried ? carried[i] : 0);
    pay(i, month.due, month.interest, month.payment);
  }
  for (size_t k = 0; k < wideCount; ++k) {
    const size_t i = wide[k];
    const DebtMonth month = WideDebtMonth(hot[i], lists.terms[i], balances[i], kCarried ? carried[i] : 0);
    pay(i, month.due, month.interest, month.payment);
  }
  return {interestSum, spent, paidOff};
}

// The same month eight debts at a time, for processors with 52-bit multiply-add (AVX-512
// IFMA): over every debt in table order rather than the owing ones, so the lists are read
// and written whole (a paid-off debt's lanes are left alone). The month's factors are kept
// split at bit 52: for an amount below 2^52, amount x factor is (amount x high + the high
// half of amount x low) x 2^52 + the low half, so the rounded result is that first sum plus
// 2^11, shifted right by 12 (the low half only adds a fraction below one to a whole number).
// Same figures as FastDebtMonth, same wide debts. The loop is bound by what it reads, so a
// debt's small parts share one word (`packed`): the rate's high part (bits 0 to 11), whether
// the interest is added to the minimum (bit 12), whether the debt always takes the general
// path (bit 13), and the percent's high part (bits 52 to 63). Every fast limit is the
// interest's (the percent's are all larger), so it is not read either.
struct VectorTerms {
  std::vector<uint64_t> rateLow, shareLow, packed;
  std::vector<Cents> fixed, interestSoFar;

  static constexpr uint64_t kLow52 = (uint64_t{1} << 52) - 1;
  static constexpr uint64_t kRateHigh = 0xfff;
  static constexpr uint64_t kPlusInterest = uint64_t{1} << 12;
  static constexpr uint64_t kAlwaysWide = uint64_t{1} << 13;
  static constexpr Cents kFastLimit = std::min(kBalanceCeiling, FractionLimit(kRateDivisor));

  void Resize(size_t count) {
    for (auto* list : {&rateLow, &shareLow, &packed}) list->assign(count, 0);
    for (auto* list : {&fixed, &interestSoFar}) list->assign(count, 0);
  }
  void SetRate(size_t i, uint64_t factor) {
    rateLow[i] = factor & kLow52;
    packed[i] = (packed[i] & ~kRateHigh) | (factor >> 52);
  }
  void Set(size_t i, const HotTerms& hot) {
    shareLow[i] = hot.shareFactor & kLow52;
    packed[i] = (hot.shareFactor >> 52 << 52) | (hot.plusInterest != 0 ? kPlusInterest : 0) |
                (hot.fastLimit < kFastLimit ? kAlwaysWide : 0);
    SetRate(i, hot.rateFactor);
    fixed[i] = hot.fixed;
  }
};

std::atomic<bool> vectorMonthsAllowed{true};

bool VectorMonthsAvailable() {
#ifdef TALLOWIN_VECTOR_MONTHS
  static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
  return available;
#else
  return false;
#endif
}

#ifdef TALLOWIN_VECTOR_MONTHS
#define TALLOWIN_IFMA __attribute__((target("avx512f,avx512ifma")))
// GCC 12's AVX-512 intrinsics start some results from an undefined vector, which its
// uninitialized-value warnings take for a fault of the caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

TALLOWIN_IFMA inline __m512i TimesFraction8(__m512i amount, __m512i low, __m512i high) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i whole = _mm512_add_epi64(_mm512_madd52hi_epu64(zero, amount, low), _mm512_madd52lo_epu64(zero, amount, high));
  return _mm512_srli_epi64(_mm512_add_epi64(whole, _mm512_set1_epi64(int64_t{1} << 11)), 12);
}

// Every debt of the table, eight at a time; the debts that need the wide figures are put
// in `wide` (and left alone), as AccrueAndPay does.
template <bool kRules>
TALLOWIN_IFMA MonthSums AccrueAndPayEvery(size_t count, VectorTerms& terms, Cents* balances, Cents* interestNow,
                                          Cents* paidNow, size_t* wide, size_t& wideCount) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i fastLimit = _mm512_set1_epi64(VectorTerms::kFastLimit);
  const __m512i rateHigh = _mm512_set1_epi64(VectorTerms::kRateHigh);
  const __m512i plusInterest = _mm512_set1_epi64(VectorTerms::kPlusInterest);
  const __m512i alwaysWide = _mm512_set1_epi64(VectorTerms::kAlwaysWide);
  const __m512i lanes = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  __m512i interestSums = zero;
  __m512i spentSums = zero;
  __mmask8 paidOff = 0;
  for (size_t j = 0; j < count; j += 8) {
    const __mmask8 in = count - j >= 8 ? __mmask8{0xff} : static_cast<__mmask8>((1u << (count - j)) - 1);
    const __m512i balance = _mm512_maskz_loadu_epi64(in, balances + j);
    const __mmask8 owing = _mm512_mask_cmpgt_epi64_mask(in, balance, zero);
    if (owing == 0) continue;
    const __m512i packed = _mm512_maskz_loadu_epi64(in, terms.packed.data() + j);
    const __mmask8 tooLarge =
        _mm512_mask_cmpgt_epi64_mask(owing, balance, fastLimit) | _mm512_mask_test_epi64_mask(owing, packed, alwaysWide);
    const __mmask8 fast = owing & static_cast<__mmask8>(~tooLarge);
    if (tooLarge != 0) {
      _mm512_mask_compressstoreu_epi64(wide + wideCount, tooLarge, _mm512_add_epi64(lanes, _mm512_set1_epi64(static_cast<int64_t>(j))));
      wideCount += static_cast<size_t>(__builtin_popcount(tooLarge));
    }
    const __m512i interest = TimesFraction8(balance, _mm512_maskz_loadu_epi64(in, terms.rateLow.data() + j),
                                            _mm512_and_si512(packed, rateHigh));
    const __m512i due = _mm512_add_epi64(balance, interest);
    const __m512i fixed = _mm512_maskz_loadu_epi64(in, terms.fixed.data() + j);
    __m512i payment;
    if constexpr (kRules) {
      __m512i share = TimesFraction8(due, _mm512_maskz_loadu_epi64(in, terms.shareLow.data() + j), _mm512_srli_epi64(packed, 52));
      share = _mm512_mask_add_epi64(share, _mm512_test_epi64_mask(packed, plusInterest), share, interest);
      payment = _mm512_min_epi64(_mm512_max_epi64(fixed, share), due);
    } else {
      payment = _mm512_min_epi64(fixed, due);
    }
    const __m512i left = _mm512_sub_epi64(due, payment);
    _mm512_mask_storeu_epi64(interestNow + j, fast, interest);
    _mm512_mask_storeu_epi64(paidNow + j, fast, payment);
    _mm512_mask_storeu_epi64(balances + j, fast, left);
    Cents* soFar = terms.interestSoFar.data() + j;
    _mm512_mask_storeu_epi64(soFar, fast, _mm512_add_epi64(_mm512_maskz_loadu_epi64(fast, soFar), interest));
    interestSums = _mm512_mask_add_epi64(interestSums, fast, interestSums, interest);
    spentSums = _mm512_mask_add_epi64(spentSums, fast, spentSums, payment);
    paidOff |= _mm512_mask_cmpeq_epi64_mask(fast, left, zero);
  }
  return {_mm512_reduce_add_epi64(interestSums), _mm512_reduce_add_epi64(spentSums), paidOff != 0};
}
#pragma GCC diagnostic pop
#endif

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
        hot_(debts.size()),
        terms_(debts.size()),
        budget_(rules.budget) {
    Restart();
    run_.payoffMonth.assign(debts.size(), std::nullopt);
    run_.interestByDebt.assign(debts.size(), 0);
    run_.rank.assign(debts.size(), 0);
    for (size_t i = 0; i < debts.size(); ++i) {
      balance_[i] = std::max<Cents>(debts[i].balance, 0);
      terms_[i] = TermsOf(debts[i], rules.strategy);
      hot_[i] = HotTermsOf(terms_[i]);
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
    wide_.assign(debts.size(), 0);
    vector_ = vectorMonthsAllowed.load(std::memory_order_relaxed) && VectorMonthsAvailable() && debts.size() >= 8;
    if (vector_) {
      vectorTerms_.Resize(debts.size());
      for (size_t i = 0; i < debts.size(); ++i) vectorTerms_.Set(i, hot_[i]);
    }
  }

  void Finish() {
    if (owing_.empty()) run_.months = run_.scheduledMonths;
    run_.leftOver = balance_;
    for (size_t i = 0; i < hot_.size(); ++i) run_.interestByDebt[i] = hot_[i].interestSoFar;
    if (vector_) {
      for (size_t i = 0; i < hot_.size(); ++i) run_.interestByDebt[i] += vectorTerms_.interestSoFar[i];
    }
  }

  bool Done() const { return owing_.empty() || run_.scheduledMonths >= rules_.lastMonth; }

  void Step() {
    const int month = ++run_.scheduledMonths;
    ClearPaidOff();
    FollowBudgetSteps(month);
    EndIntros(month);
    KeepDeferredInterest();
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
      terms_[end.debt].rate = terms_[end.debt].ownRate;
      hot_[end.debt].rateFactor = FractionFactor(terms_[end.debt].ownRate, kRateDivisor).value_or(0);
      if (vector_) vectorTerms_.SetRate(end.debt, hot_[end.debt].rateFactor);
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

  // The month's interest and minimums, by the loop for this month's case.
  MonthSums AccrueAndPayMinimums() {
    const bool carrying = !carried_.empty();
#ifdef TALLOWIN_VECTOR_MONTHS
    // Eight debts at a time pay while at least a third of them owe (a slot costs about a
    // third of an owing debt one by one); a month that charges deferred interest (one a year
    // at most) takes the one-by-one loop.
    if (vector_ && !carrying && owing_.size() * 3 >= balance_.size()) {
      size_t wideCount = 0;
      MonthSums sums = (anyRule_ ? AccrueAndPayEvery<true> : AccrueAndPayEvery<false>)(
          balance_.size(), vectorTerms_, balance_.data(), interestThisMonth_.data(), paidThisMonth_.data(), wide_.data(),
          wideCount);
      for (size_t k = 0; k < wideCount; ++k) {
        const size_t i = wide_[k];
        const DebtMonth month = WideDebtMonth(hot_[i], terms_[i], balance_[i], 0);
        interestThisMonth_[i] = month.interest;
        hot_[i].interestSoFar += month.interest;
        paidThisMonth_[i] = month.payment;
        balance_[i] = month.due - month.payment;
        sums.interest += month.interest;
        sums.spent += month.payment;
        sums.paidOff = sums.paidOff || balance_[i] == 0;
      }
      run_.interest += sums.interest;
      return sums;
    }
#endif
    for (const size_t i : carried_) balance_[i] += carriedAmount_[i];
    const auto loop = carrying ? (anyRule_ ? AccrueAndPay<true, true> : AccrueAndPay<true, false>)
                               : (anyRule_ ? AccrueAndPay<false, true> : AccrueAndPay<false, false>);
    const MonthSums sums = loop({owing_.data(), owing_.data() + owing_.size(), hot_.data(), terms_.data(), balance_.data(),
                                 interestThisMonth_.data(), paidThisMonth_.data(), carriedAmount_.data(), wide_.data()});
    run_.interest += sums.interest;
    for (const size_t i : carried_) carriedAmount_[i] = 0;
    carried_.clear();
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
  std::vector<HotTerms> hot_;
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
  std::vector<size_t> wide_;  // room for the debts of a month that need the wide figures
  bool vector_ = false;        // eight debts at a time
  VectorTerms vectorTerms_;
};

}  // namespace

AloneRun RunAlone(const PlannedDebt& debt, Cents payment, int months) {
  Cents balance = std::max<Cents>(debt.balance, 0);
  if (balance == 0) return {true, 0};
  DebtTerms terms = TermsOf(debt, Strategy::Minimums);
  terms.atLeast = payment;
  HotTerms hot = HotTermsOf(terms);
  const int ownRateFrom = debt.intro ? debt.intro->months + 1 : 0;
  bool deferring = debt.intro && debt.intro->deferred;
  Cents deferred = 0;
  Cents paid = 0;
  // The month loop's steps for one debt: the intro ends (charging what a deferred one put
  // off), the deferred interest grows, then interest and the payment.
  for (int month = 1; month <= months; ++month) {
    Cents carried = 0;
    if (month == ownRateFrom) {
      terms.rate = terms.ownRate;
      hot.rateFactor = FractionFactor(terms.ownRate, kRateDivisor).value_or(0);
      if (deferring) carried = deferred;
      deferring = false;
    }
    if (deferring && balance <= kBalanceCeiling) {
      deferred += balance <= terms.fastLimit ? FastMonthlyInterest(balance, terms.ownRate)
                                             : MonthlyInterest(balance, terms.ownRate);
    }
    balance += carried;
    const DebtMonth now = balance <= hot.fastLimit ? FastDebtMonth<true>(hot, balance, carried)
                                                   : WideDebtMonth(hot, terms, balance, carried);
    balance = now.due - now.payment;
    paid += now.payment;
    if (balance == 0) {
      const Cents each = std::max(hot.fixed, now.payment);
      return {true, paid, -(each - now.payment) - each * static_cast<Cents>(months - month)};
    }
  }
  return {false, paid, balance};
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

bool AllowVectorMonths(bool allowed) {
  vectorMonthsAllowed.store(allowed);
  return VectorMonthsAvailable();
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
