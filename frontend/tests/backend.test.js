import { afterEach, describe, expect, it, vi } from 'vitest'
import { Backups, Debt, Note, Payments, Planner, Statements } from '../src/services/backend'

// Each bound object as the bridge puts it on the page: every operation a mock.
function fakeBackend() {
  const object = (...operations) => Object.fromEntries(operations.map((name) => [name, vi.fn()]))
  return {
    debt: { Debt: object('RetrieveDebts', 'CreateDebtItem', 'UpdateDebtItem', 'DeleteDebtItem') },
    notes: { Note: object('ReadNotes', 'UpdateNotesBody') },
    ledger: { Payments: object('Estimate', 'Post', 'Record', 'Undo', 'History', 'Latest', 'Progress'), Statements: object('Read') },
    plan: { Planner: object('Keep', 'Track') },
    backup: { Backups: object('List', 'Make', 'Restore', 'Export', 'Import', 'Deleted', 'UndoDelete', 'Problem') },
  }
}

afterEach(() => {
  delete globalThis.backend
})

const record = [7, 12, '1500', '35', '100', '19.99', 'Visa', 'Credit Card']

const stubs = { Debt, Note, Payments, Statements, Planner, Backups }

describe('the bridge stubs', () => {
  it.each([
    ['debt', 'Debt', 'RetrieveDebts', []],
    ['debt', 'Debt', 'CreateDebtItem', [undefined, ...record.slice(1)]],
    ['debt', 'Debt', 'UpdateDebtItem', record],
    ['debt', 'Debt', 'DeleteDebtItem', [7]],
    ['notes', 'Note', 'ReadNotes', []],
    ['notes', 'Note', 'UpdateNotesBody', ['pay rent\nrésumé']],
    ['ledger', 'Payments', 'Estimate', [7, '2027-03-01']],
    ['ledger', 'Payments', 'Post', ['{"kind":"charge"}']],
    ['ledger', 'Payments', 'Record', [7, '50.00', '2027-03-01']],
    ['ledger', 'Payments', 'Undo', [7]],
    ['ledger', 'Payments', 'History', [7]],
    ['ledger', 'Payments', 'Latest', []],
    ['ledger', 'Payments', 'Progress', []],
    ['ledger', 'Statements', 'Read', [7, 'December.ofx', 'T0ZYSEVBREVSOjEwMA==', '{"dateOrder":"day/month"}']],
    ['plan', 'Planner', 'Keep', ['{"strategy":"avalanche"}']],
    ['plan', 'Planner', 'Track', []],
    ['backup', 'Backups', 'List', []],
    ['backup', 'Backups', 'Make', []],
    ['backup', 'Backups', 'Restore', ['2027-03-01T09-30-12']],
    ['backup', 'Backups', 'Export', []],
    ['backup', 'Backups', 'Import', ['{"format":"tallowin-export","version":1}']],
    ['backup', 'Backups', 'Deleted', []],
    ['backup', 'Backups', 'UndoDelete', [7]],
    ['backup', 'Backups', 'Problem', []],
  ])('%s.%s.%s passes its arguments in order and answers what the bridge answers', async (space, type, operation, args) => {
    globalThis.backend = fakeBackend()
    const answer = { answered: operation }
    const calls = []
    globalThis.backend[space][type][operation] = (...received) => {
      calls.push(received)
      return Promise.resolve(answer)
    }
    await expect(stubs[type][operation](...args)).resolves.toBe(answer)
    expect(calls).toEqual([args])
    expect(calls[0]).toHaveLength(args.length)
  })

  it('answer the bridge\'s answer itself, reaching backend at call time', async () => {
    globalThis.backend = fakeBackend()
    const answer = []
    globalThis.backend.debt.Debt.RetrieveDebts = async () => answer
    await expect(Debt.RetrieveDebts()).resolves.toBe(answer)
    globalThis.backend = fakeBackend()
    Debt.DeleteDebtItem(3)
    expect(globalThis.backend.debt.Debt.DeleteDebtItem).toHaveBeenCalledWith(3)
    Note.ReadNotes()
    expect(globalThis.backend.notes.Note.ReadNotes).toHaveBeenCalledTimes(1)
  })

  it('pass a rejection through with the same reason', async () => {
    globalThis.backend = fakeBackend()
    globalThis.backend.notes.Note.UpdateNotesBody.mockRejectedValue('disk full')
    await expect(Note.UpdateNotesBody('x')).rejects.toBe('disk full')
  })
})
