// The payments recorded from the "This month" panel: which of the month's debts have one,
// and undoing one. After either, `changed` is called so that the debt list is
// reloaded, as after an edit; the plan and this state follow the new list.
import { computed, ref, shallowRef, watch } from 'vue'
import { fetchLatest, undoPayment } from '../services/payments'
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
//
// Every debt's latest entry comes in one call, whatever the number of rows; the rows and the
// month are matched against it here, so new rows or a new month need no call at all.
export function useMonthPayments(debtIds, month, changed) {
  const latest = shallowRef(null)  // debt id -> its latest entry; null until first read
  const problem = ref('')
  const newest = latestOnly()

  // A read that fails keeps what was shown: a refusal is no proof that nothing was paid.
  let reading = 0  // reads not answered yet
  async function refresh() {
    const isLatest = newest()
    reading++
    try {
      const entries = await fetchLatest()
      if (isLatest()) latest.value = new Map(entries.map((entry) => [entry.debtId, entry]))
    } catch (error) {
      console.log('latest entries not read', error)
    } finally {
      reading--
    }
  }

  // Replaced only when what it holds changes: a new plan of the same rows (a budget slider
  // step) leaves it, and the rows' buttons, as they are.
  const paid = shallowRef(new Map())  // debt id -> its last payment, when it is this month's
  function match() {
    const found = new Map()
    const shown = month()
    for (const id of latest.value ? debtIds() : []) {
      const payment = lastPaymentIn(latest.value.has(id) ? [latest.value.get(id)] : [], shown)
      if (payment) found.set(id, payment)
    }
    const same = found.size === paid.value.size && [...found].every(([id, payment]) => paid.value.get(id) === payment)
    if (!same) paid.value = found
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

  // The first rows read the entries (or wait for the read already on its way, matched when
  // it is answered); later rows and months only match against them.
  watch([() => debtIds().join(), month], () => {
    if (latest.value) match()
    else if (!reading) refresh()
  })
  watch(latest, match)
  // Whether the entries were read once: until then nothing is known to be unpaid.
  const read = computed(() => latest.value !== null)
  return { paid, read, problem, refresh, recorded, undo }
}
