// The debts table's add, edit and delete dialogs: which debt is being edited, the form
// record the add/edit dialog shows, and the events that send a finished change up.
import { computed, nextTick, ref, watch } from 'vue'
import { defaultItem } from '../helpers/debtForm.js'
import { fetchHistory } from '../services/payments.js'

// `emit` is the table's: the form goes up as addDebt or updateDebt, the debt to delete as
// deleteDebt.
export function useDebtEditor(emit) {
  const dialog = ref(false)
  const dialogDelete = ref(false)
  // The id of the debt being edited or deleted; -1 while a new debt is being added.
  const editedIndex = ref(-1)
  const form = ref(defaultItem())
  // The edited debt's payments, newest first, once read; null otherwise.
  const payments = ref(null)

  const formTitle = computed(() => (editedIndex.value === -1 ? 'New Bill' : 'Edit Bill'))

  function setField(key, value) {
    form.value[key] = value
  }

  function editItem(record) {
    editedIndex.value = record.id
    form.value = { ...record }
    dialog.value = true
    payments.value = null
    fetchHistory(record.id).then((history) => {
      if (dialog.value && editedIndex.value === record.id) payments.value = history
    }, (error) => console.log('payments not read', error))
  }

  function deleteItem(record) {
    editedIndex.value = record.id
    form.value = { ...record }
    dialogDelete.value = true
  }

  function close() {
    dialog.value = false
    payments.value = null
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
    dialog, dialogDelete, editedIndex, form, formTitle, payments,
    setField, editItem, deleteItem, save, close, deleteItemConfirm, closeDelete, discard,
  }
}
