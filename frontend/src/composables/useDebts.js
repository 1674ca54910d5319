// The main view's debt list: loaded when the view is created, replaced whole by every
// reload, and changed only through the data service, each change followed by a reload.
import { computed, ref, shallowRef } from 'vue'
import { createBill, deleteBill, fetchBills, updateBill } from '../services/bills'
import { changeFailureText, loadFailureText } from '../helpers/failures'
import { latestOnly } from '../helpers/latestOnly'
import { checkBackupProblem, checkBackupProblemAtStart } from './useBackupProblem'
import { onDataReplaced } from './useDataReplaced'
import { useDeleteUndo } from './useDeleteUndo'

// The record the service gets: taken at once, since the dialog clears its form right
// after emitting.
const copyOf = ({ id, name, type, total, interest, monthlyMin, monthlyActual, dueDay }) => ({
  id, name, type, total, interest, monthlyMin, monthlyActual, dueDay,
})

// The list before it is first read (a list of its own, so that it is told from one read empty).
export const unreadBills = Object.freeze([])

export function useDebts() {
  // Never changed in place, only replaced: a shallow ref spares tens of thousands of
  // records a reactive copy each.
  const bills = shallowRef(unreadBills)
  const loadProblem = ref('')
  const changeProblem = ref('')
  const problemOfKind = { load: loadProblem, change: changeProblem }
  // Reloads may overlap; only the answer of the latest one is shown.
  const latestLoad = latestOnly()

  const problems = computed(() =>
    [
      { kind: 'change', text: changeProblem.value },
      { kind: 'load', text: loadProblem.value },
    ].filter((problem) => problem.text),
  )

  async function getDebts() {
    console.log('getDebts')
    const isLatest = latestLoad()
    try {
      const loaded = await fetchBills()
      if (!isLatest()) return
      bills.value = loaded
      loadProblem.value = ''
    } catch (reason) {
      if (isLatest()) loadProblem.value = loadFailureText(reason)
    }
  }

  // A refused change is said plainly, and the list is reloaded either way so that it
  // shows what is stored.
  async function change(action, record, send) {
    try {
      await send(record)
      changeProblem.value = ''
    } catch (reason) {
      changeProblem.value = changeFailureText(action, record, reason)
    }
    await getDebts()
  }

  async function createDebt(record) {
    console.log('createDebt')
    await change('add', copyOf(record), createBill)
  }

  async function updateDebt(record) {
    console.log('updateDebt')
    await change('update', copyOf(record), updateBill)
  }

  // A debt with ledger entries is backed up before it goes and can be put back for a while:
  // the offer is shown before the list is reloaded, so that the focus the deleted row's button
  // loses can go to its Undo.
  const undo = useDeleteUndo({
    reload: async () => {
      await getDebts()
      await checkBackupProblem()
    },
    refused: (text) => {
      changeProblem.value = text
    },
  })

  async function deleteDebt(record) {
    console.log('deleteDebt')
    await change('delete', copyOf(record), async (copy) => {
      await deleteBill(copy.id)
      await undo.offerFor(copy.id)
    })
    await checkBackupProblem()
  }

  function dismiss(kind) {
    problemOfKind[kind].value = ''
  }

  // A restore or an import also ends the offer: what it would put back belongs to the data replaced.
  onDataReplaced(() => {
    undo.hide()
    getDebts()
  })
  getDebts()
  checkBackupProblemAtStart()
  return { bills, problems, getDebts, createDebt, updateDebt, deleteDebt, dismiss, undo }
}
