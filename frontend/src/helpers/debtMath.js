// The two computed columns of the debts table. Rates are yearly, in percent.

export function computeMonthlyInterest(balance, rate) {
  return (balance * (rate / 100)) / 12
}

function chargesInterest(rate) {
  return rate != null && rate !== 0
}

// Balance after this month's payment, with one month's interest charged on what is left.
export function computePostPayment(total, rate, payment) {
  const balance = total - payment
  if (!chargesInterest(rate)) return balance
  return balance + computeMonthlyInterest(balance, rate)
}

// Payments still needed after this month's; a positive balance with no payment never ends
// (Infinity). Negative, not-a-number and minus-zero counts all come out as 0.
export function computePaymentsLeft(total, rate, payment) {
  const owed = chargesInterest(rate) ? computePostPayment(total, rate, payment) : total
  const count = Math.ceil(owed / payment)
  return count > 0 ? count : 0
}
