// The payments recorded from the "This month" panel: which of the month's debts have one,
// and undoing one. After either, `changed` is called so that the debt list is
// reloaded, as after an edit; the plan and this state follow the new list.
import { ref, shallowRef, watch } from 'vue'
import { fetchHistory, undoPayment } from '../services/payments'
import { latestOnly } from '../helpers/latestOnly'

// The page's own today, YYYY-MM-DD.
export function todayText(now = new Date()) {
  const two = (number) => String(number).padStart(2, '0')
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`
}

// The debt's latest entry (the one Undo takes back) when it is a payment that falls in `month`
// (YYYY-MM); `history` is newest first by date, so the latest recorded is the largest id.
export function lastPaymentIn(history, month) {
  const last = history.reduce((latest, entry) => (!latest || entry.id > latest.id ? entry : latest), null)
  return last && (last.kind ?? 'payment') === 'payment' && last.paidOn.startsWith(`${month}-`) ? last : null
}

// `debtIds`: a getter of the ids of the month's rows; `month`: a getter of their month
// (YYYY-MM); `changed`: called after a payment was recorded or undone.
export function useMonthPayments(debtIds, month, changed) {
  const paid = shallowRef(new Map())  // debt id -> its last payment, when it is this month's
  const problem = ref('')
  const latest = latestOnly()

  async function refresh() {
    const ids = debtIds()
    const isLatest = latest()
    const found = new Map()
    try {
      const histories = await Promise.all(ids.map((id) => fetchHistory(id).catch(() => [])))
      histories.forEach((history, at) => {
        const payment = lastPaymentIn(history, month())
        if (payment) found.set(ids[at], payment)
      })
    } finally {
      if (isLatest()) paid.value = found
    }
  }

  // After an entry was recorded elsewhere (the payment dialog): the list is to be reloaded.
  async function recorded() {
    problem.value = ''
    await changed()
  }

  async function undo(debtId) {
    try {
      await undoPayment(debtId)
      problem.value = ''
    } catch (reason) {
      problem.value = String(reason)
    }
    await changed()
  }

  // Each source compared on its own: a getter answering a new array every time would read
  // every row's history again on every new plan (each budget slider step).
  watch([() => debtIds().join(), month], refresh)
  return { paid, problem, refresh, recorded, undo }
}
