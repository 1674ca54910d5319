// The dialog that imports a lender's statement file into one debt's ledger: the file read and
// shown before anything is written, the user's choices read again, then the import. A refused
// file keeps the dialog open with the reason, and nothing is written.
import { reactive } from 'vue'
import { latestOnly } from '../helpers/latestOnly'
import { choicesToSend, readFileBase64 } from '../helpers/statementImport'
import { importStatement, readStatement } from '../services/statements'

const fresh = () => ({
  open: false, debtId: 0, name: '', typedBalance: null, fileName: '', content: '', reading: false, answer: null,
  refusal: '', importing: false, result: null,
  // What the user chose in this dialog: { account, dateOrder, columns, reversed, start }.
  picked: {},
})

// `posted(record)` is called with the debt's stored record after an import.
export function useStatementImport(posted) {
  const state = reactive(fresh())
  const latestRead = latestOnly()

  // `debt`: { id, name, total }; `file`: the File the picker gave.
  async function open(debt, file) {
    Object.assign(state, fresh(), {
      open: true, debtId: debt.id, name: debt.name, typedBalance: debt.total ?? null, fileName: file.name,
      reading: true,
    })
    const isLatest = latestRead()
    try {
      const content = await readFileBase64(file)
      if (!isLatest()) return
      state.content = content
    } catch (reason) {
      if (!isLatest()) return
      state.reading = false
      state.refusal = reason?.message ?? String(reason)
      return
    }
    await read(isLatest)
  }

  async function read(isLatest = latestRead()) {
    state.reading = true
    try {
      const answer = await readStatement(state.debtId, state.fileName, state.content, choicesToSend(state.picked))
      if (!isLatest()) return
      state.answer = answer
      state.refusal = ''
    } catch (reason) {
      if (!isLatest()) return
      // A choice the file cannot be read with keeps the last reading's choices on screen, so
      // that it can be taken back; the refusal says why and nothing can be imported meanwhile.
      state.refusal = String(reason)
    } finally {
      if (isLatest()) state.reading = false
    }
  }

  // One of the choices changed: the file is read again with it.
  function choose(key, value) {
    state.picked = { ...state.picked, [key]: value }
    return read()
  }

  // A CSV column: the others stay as the last reading applied them.
  function chooseColumn(field, index) {
    const columns = state.picked.columns ?? state.answer?.chosen?.columns ?? state.answer?.csv?.columns ?? {}
    return choose('columns', { ...columns, [field]: index })
  }

  async function importFile() {
    if (!state.answer || state.importing) return
    state.importing = true
    try {
      const { dateOrder, columns, account, reversed } = state.answer.chosen ?? {}
      const applied = { dateOrder, columns, account, reversed }
      const result = await importStatement(state.debtId, state.fileName, state.content,
        choicesToSend(state.picked, applied))
      state.result = result
      state.refusal = ''
      await posted(result.debt)
    } catch (reason) {
      state.refusal = String(reason)
    } finally {
      state.importing = false
    }
  }

  function close() {
    latestRead()
    state.open = false
  }

  return { state, open, choose, chooseColumn, importFile, close }
}
