// What the page makes of the recorded payments: the payments CSV and the recorded total owed
// beside the plan's months.
import { csvField } from './csv'
import { amountHeader } from './planText'

// debt-payments.csv: a header, then one row per ledger entry, oldest first, lines ended by
// CRLF, quoted as the plan's CSV is. `payments` come newest first, as History answers; a debt's
// name is looked up in `bills` (the table's debts). Only a payment has a principal. The amounts
// are plain decimals; a currency other than US dollars is named in their headers. Interest
// posted from a lender's statement reads "Interest", as the page names it.
const csvKind = (kind) => (kind === 'interest' ? 'Interest' : kind ?? 'payment')

export function paymentsCsv(payments, bills) {
  const names = new Map(bills.map((bill) => [bill.id, bill.name]))
  const lines = [['Date', 'Debt', 'Kind',
    ...['Amount', 'Interest', 'Principal', 'Balance before', 'Balance after'].map(amountHeader), 'Note', 'Recorded']]
  for (const entry of [...payments].reverse()) {
    lines.push([entry.paidOn, names.get(entry.debtId) ?? '', csvKind(entry.kind), entry.amount,
      entry.interest ?? '0.00', entry.principal ?? '', entry.balanceBefore, entry.balanceAfter, entry.note ?? '',
      entry.createdAt])
  }
  return lines.map((fields) => `${fields.map(csvField).join(',')}\r\n`).join('')
}

// For each month of the plan's schedule, the total owed recorded at that month's end (a
// text), or null when no payment was recorded in that month.
export function recordedOwed(schedule, progress) {
  const owed = new Map((progress ?? []).map((month) => [month.month, month.owed]))
  return schedule.map((month) => owed.get(month.date) ?? null)
}
