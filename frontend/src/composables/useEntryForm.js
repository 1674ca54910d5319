// The small dialog of one ledger entry (a payment, a charge or a statement) against one debt:
// its fields, the interest estimated since the debt's balance date, kept in step with the
// entry's date, and saving it. A refused entry keeps the dialog open with the reason.
import { reactive, ref, watch } from 'vue'
import { entryOf } from '../helpers/ledger'
import { typingText } from '../helpers/money'
import { estimateInterest, fetchHistory, postEntry, setBalanceDate } from '../services/payments'
import { latestOnly } from '../helpers/latestOnly'
import { todayText } from './useMonthPayments'

// `posted(record)` is called with the debt's stored record after an entry is recorded.
export function useEntryForm(posted) {
  const form = reactive({
    open: false, kind: 'payment', debtId: 0, name: '', amount: '', on: '', interest: '', note: '',
    estimate: null, refusal: '', saving: false,
    // A date before the balance date of a debt without entries: { balance, on } to offer
    // counting the balance as of that date instead.
    moveBalance: null,
  })
  // Whether the dialog was ever opened: it is fetched then, not at start-up.
  const opened = ref(false)
  const latestEstimate = latestOnly()

  async function estimate() {
    const isLatest = latestEstimate()
    try {
      const answer = await estimateInterest(form.debtId, form.on)
      if (!isLatest()) return
      form.estimate = answer
      form.interest = typingText(answer.interest)
      form.refusal = ''
    } catch (reason) {
      if (!isLatest()) return
      form.estimate = null
      form.refusal = String(reason)
      form.moveBalance = null
      await offerToMoveBalance(isLatest)
    }
  }

  // Only a debt without entries has a balance date that may move; its balance is its total.
  async function offerToMoveBalance(isLatest) {
    try {
      const [history, now] = await Promise.all([fetchHistory(form.debtId), estimateInterest(form.debtId, todayText())])
      if (!isLatest() || history.length || !now.from || !(form.on < now.from)) return
      form.moveBalance = { balance: now.balance, on: form.on }
    } catch (error) {
      console.log('balance date not read', error)
    }
  }

  // Counts the balance as of the entry's date; what was typed stays.
  async function moveBalanceDate() {
    if (!form.moveBalance) return
    try {
      await setBalanceDate(form.debtId, form.moveBalance.on)
      form.moveBalance = null
      await estimate()
    } catch (reason) {
      form.refusal = String(reason)
    }
  }

  // `debt`: { id, name }; `amount`: what the amount field starts with; `on`: the date it
  // starts with (YYYY-MM-DD), today unless given.
  function open(kind, debt, amount = '', on = todayText()) {
    Object.assign(form, {
      open: true, kind, debtId: debt.id, name: debt.name, amount, on, interest: '', note: '',
      estimate: null, refusal: '', saving: false, moveBalance: null,
    })
    opened.value = true
    return estimate()
  }

  async function save() {
    form.saving = true
    try {
      const record = await postEntry(entryOf(form))
      form.open = false
      form.refusal = ''
      await posted(record)
    } catch (reason) {
      form.refusal = String(reason)
    } finally {
      form.saving = false
    }
  }

  watch(() => form.on, (on, before) => {
    if (form.open && on !== before) estimate()
  })
  return { form, opened, open, save, moveBalanceDate }
}
