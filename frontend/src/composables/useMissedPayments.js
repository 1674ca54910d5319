// Last month's payments that were due and never recorded, as the ledger answers them: listed
// until one is recorded (an entry dated in that month) or dismissed, which the ledger keeps.
import { ref, shallowRef } from 'vue'
import { dismissMissed, fetchMissed } from '../services/payments'
import { latestOnly } from '../helpers/latestOnly'

export function useMissedPayments() {
  const month = ref('')  // YYYY-MM, the month they were due in
  const missed = shallowRef([])  // [{ debtId, name, due: 'YYYY-MM-DD', amount }]
  const problem = ref('')
  const newest = latestOnly()

  function show(answer) {
    month.value = typeof answer?.month === 'string' ? answer.month : ''
    missed.value = Array.isArray(answer?.missed) ? answer.missed : []
  }

  // A read that fails keeps what was shown.
  async function refresh() {
    const isLatest = newest()
    try {
      const answer = await fetchMissed()
      if (isLatest()) show(answer)
    } catch (error) {
      console.log('missed payments not read', error)
    }
  }

  // The ledger answers what is still missed; a refusal is shown and the list stays.
  async function dismiss(payment) {
    const isLatest = newest()
    try {
      const answer = await dismissMissed(payment.debtId, month.value)
      problem.value = ''
      if (isLatest()) show(answer)
    } catch (reason) {
      problem.value = String(reason)
    }
  }

  return { month, missed, problem, refresh, dismiss }
}
