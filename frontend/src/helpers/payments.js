// What the page makes of the recorded payments: the payments CSV and the recorded total owed
// beside the plan's months.
import { amountHeader, csvField } from './planText'

// debt-payments.csv: a header, then one row per payment, oldest first, lines ended by CRLF,
// quoted as the plan's CSV is. `payments` come newest first, as History answers; a debt's name
// is looked up in `bills` (the table's debts). The amounts are plain decimals; a currency other
// than US dollars is named in their headers.
export function paymentsCsv(payments, bills) {
  const names = new Map(bills.map((bill) => [bill.id, bill.name]))
  const lines = [['Date', 'Debt', ...['Amount', 'Balance before', 'Balance after'].map(amountHeader), 'Recorded']]
  for (const payment of [...payments].reverse()) {
    lines.push([payment.paidOn, names.get(payment.debtId) ?? '', payment.amount, payment.balanceBefore,
      payment.balanceAfter, payment.createdAt])
  }
  return lines.map((fields) => `${fields.map(csvField).join(',')}\r\n`).join('')
}

// For each month of the plan's schedule, the total owed recorded at that month's end (a
// text), or null when no payment was recorded in that month.
export function recordedOwed(schedule, progress) {
  const owed = new Map((progress ?? []).map((month) => [month.month, month.owed]))
  return schedule.map((month) => owed.get(month.date) ?? null)
}
