// The page's road to the ledger: payments, charges and statements. Answers arrive as JSON text and leave here as
// objects; refusals are plain texts and pass through untouched.
import { Payments } from './backend'

// `amount` is sent as the user typed it: the native side reads it by the leading-number rule.
// Answers the debt's stored record (amounts as text).
export async function recordPayment(debtId, amount, paidOn) {
  return JSON.parse(await Payments.Record(debtId, String(amount), paidOn))
}

// Takes back the debt's latest entry, whatever its kind.
export async function undoPayment(debtId) {
  return JSON.parse(await Payments.Undo(debtId))
}

// The debt's entries, newest first: { id, debtId, kind, paidOn, amount, interest, principal,
// balanceBefore, balanceAfter, note, createdAt }, amounts as text with two decimals (a
// statement's amount is its other changes; principal is a payment's alone, else null).
export async function fetchHistory(debtId) {
  return JSON.parse(await Payments.History(debtId))
}

// Every debt's latest entry (the one Undo takes back), one per debt that has entries, in
// History's form.
export async function fetchLatest() {
  return JSON.parse(await Payments.Latest())
}

// Every debt's entries, newest first.
export async function fetchAllPayments() {
  return JSON.parse(await Payments.History(0))
}

// [{ month: 'YYYY-MM', owed, paid, payments }]: the total owed at the end of each month with
// payments, oldest first.
export async function fetchProgress() {
  return JSON.parse(await Payments.Progress())
}

// The interest the debt's balance earns from its balance date to `on` (YYYY-MM-DD):
// { from: 'YYYY-MM-DD' | null, days, balance, rate, interest }, amounts as text.
export async function estimateInterest(debtId, on) {
  return JSON.parse(await Payments.Estimate(debtId, on))
}

// Records one ledger entry: { kind: 'payment' | 'charge' | 'statement', debtId, on, amount,
// interest?, balance?, note? }, amounts as the user typed them. Answers the debt's stored record.
export async function postEntry(entry) {
  return JSON.parse(await Payments.Post(JSON.stringify(entry)))
}

// While the debt has no entries, counts its Total Amount as the balance on `on` (YYYY-MM-DD).
// Answers the debt's stored record.
export async function setBalanceDate(debtId, on) {
  return JSON.parse(await Payments.SetBalanceDate(debtId, on))
}

// Last month's payments that were due and not recorded nor dismissed:
// { month: 'YYYY-MM', missed: [{ debtId, name, due: 'YYYY-MM-DD', amount }] }.
export async function fetchMissed() {
  return JSON.parse(await Payments.Missed())
}

// Stops listing the debt's missed payment of `month` (YYYY-MM), for good; answers the missed
// payments left, as fetchMissed does.
export async function dismissMissed(debtId, month) {
  return JSON.parse(await Payments.Dismiss(debtId, month))
}
