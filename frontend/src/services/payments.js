// The page's road to the recorded payments. Answers arrive as JSON text and leave here as
// objects; refusals are plain texts and pass through untouched.
import { Payments } from './backend'

// `amount` is sent as the user typed it: the native side reads it by the leading-number rule.
// Answers the debt's stored record (amounts as text).
export async function recordPayment(debtId, amount, paidOn) {
  return JSON.parse(await Payments.Record(debtId, String(amount), paidOn))
}

export async function undoPayment(debtId) {
  return JSON.parse(await Payments.Undo(debtId))
}

// The debt's payments, newest first: { id, debtId, paidOn, amount, balanceBefore, balanceAfter,
// createdAt }, amounts as text with two decimals.
export async function fetchHistory(debtId) {
  return JSON.parse(await Payments.History(debtId))
}

// Every debt's payments, newest first.
export async function fetchAllPayments() {
  return JSON.parse(await Payments.History(0))
}

// [{ month: 'YYYY-MM', owed, paid, payments }]: the total owed at the end of each month with
// payments, oldest first.
export async function fetchProgress() {
  return JSON.parse(await Payments.Progress())
}
