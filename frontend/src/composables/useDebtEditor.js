// The debts table's add, edit and delete dialogs: which debt is being edited, the form
// record the add/edit dialog shows, and the events that send a finished change up.
import { computed, nextTick, ref, watch } from 'vue'
import { defaultItem } from '../helpers/debtForm.js'
import { amountFromText } from '../services/bills.js'
import { estimateInterest, fetchHistory, setBalanceDate, undoPayment } from '../services/payments.js'
import { todayText } from './useMonthPayments.js'

// `emit` is the table's: the form goes up as addDebt or updateDebt, the debt to delete as
// deleteDebt, and ledgerChanged after an entry was added or undone from the Edit dialog.
export function useDebtEditor(emit) {
  const dialog = ref(false)
  const dialogDelete = ref(false)
  // The id of the debt being edited or deleted; -1 while a new debt is being added.
  const editedIndex = ref(-1)
  const form = ref(defaultItem())
  // The edited debt's ledger entries, newest first, once read; null otherwise.
  const payments = ref(null)
  // Why the ledger's last Undo (or balance date) was refused; '' otherwise.
  const ledgerProblem = ref('')
  // While the edited debt has no entries: { balance, from }, its balance and the day it is
  // known as of (null when it has no such day); null otherwise.
  const balanceKnown = ref(null)

  const formTitle = computed(() => (editedIndex.value === -1 ? 'New Bill' : 'Edit Bill'))

  function setField(key, value) {
    form.value[key] = value
  }

  function editItem(record) {
    editedIndex.value = record.id
    form.value = { ...record }
    dialog.value = true
    payments.value = null
    balanceKnown.value = null
    ledgerProblem.value = ''
    readLedger(record.id)
  }

  async function readLedger(id) {
    const current = () => dialog.value && editedIndex.value === id
    try {
      const history = await fetchHistory(id)
      if (!current()) return
      payments.value = history
      const known = history.length ? null : await estimateInterest(id, todayText())
      if (current()) balanceKnown.value = known && { balance: known.balance, from: known.from }
    } catch (error) {
      console.log('payments not read', error)
    }
  }

  // The day the Total Amount was true, moved while the debt has no entries.
  async function changeBalanceDate(on) {
    const id = editedIndex.value
    try {
      await setBalanceDate(id, on)
      ledgerProblem.value = ''
    } catch (reason) {
      ledgerProblem.value = String(reason)
    }
    await readLedger(id)
  }

  // An entry changed the debt's stored total: the form shows it (saving the form must not
  // write the old one back), the ledger is read again and the list reloaded.
  async function ledgerChanged(record) {
    if (editedIndex.value === record.id) form.value.total = amountFromText(record.total)
    emit('ledgerChanged')
    await readLedger(record.id)
  }

  async function undoEntry() {
    const id = editedIndex.value
    try {
      const record = await undoPayment(id)
      ledgerProblem.value = ''
      await ledgerChanged(record)
    } catch (reason) {
      ledgerProblem.value = String(reason)
    }
  }

  function deleteItem(record) {
    editedIndex.value = record.id
    form.value = { ...record }
    dialogDelete.value = true
  }

  function close() {
    dialog.value = false
    payments.value = null
    balanceKnown.value = null
    form.value = defaultItem()
    editedIndex.value = -1
  }

  function save() {
    if (editedIndex.value > -1) emit('updateDebt', form.value)
    else emit('addDebt', form.value)
    close()
  }

  function closeDelete() {
    dialogDelete.value = false
    nextTick(() => {
      form.value = defaultItem()
      editedIndex.value = -1
    })
  }

  function deleteItemConfirm() {
    emit('deleteDebt', form.value)
    closeDelete()
  }

  // Closes both dialogs at once and forgets the debt in hand.
  function discard() {
    editedIndex.value = -1
    form.value = defaultItem()
    dialog.value = false
    dialogDelete.value = false
  }

  watch(dialog, (open) => {
    if (!open) close()
  })
  watch(dialogDelete, (open) => {
    if (!open) closeDelete()
  })

  return {
    dialog, dialogDelete, editedIndex, form, formTitle, payments, ledgerProblem, balanceKnown,
    setField, editItem, deleteItem, save, close, deleteItemConfirm, closeDelete, discard, ledgerChanged, undoEntry,
    changeBalanceDate,
  }
}
