import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import DebtsMain from '../src/components/DebtsMain.vue'
import DebtsTable from '../src/components/DebtsTable.vue'
import { backupProblemText, startBackupMs } from '../src/composables/useBackupProblem'
import { dataReplaced } from '../src/composables/useDataReplaced'
import { undoShownMs } from '../src/composables/useDeleteUndo'
import { makeVuetify } from '../src/plugins/vuetify'

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}

const car = { id: 7, dueDay: 20, name: 'Car', type: 'Car Loan', total: '5000', monthlyMin: '150', monthlyActual: '200', interest: '4' }
const visa = { id: 1, dueDay: 3, name: 'Visa', type: 'Credit Card', total: '1000', monthlyMin: '25', monthlyActual: '100', interest: '19.99' }

// The debt service and the backups as the page sees them: a debt deleted with `entries` entries
// is kept (when it has any) and can be put back under its own id.
function fakeNative({ entries = 14 } = {}) {
  let rows = [{ ...visa }, { ...car }]
  let kept = null
  const native = {
    debt: {
      Debt: {
        RetrieveDebts: vi.fn(async () => rows.map((row) => ({ ...row }))),
        DeleteDebtItem: vi.fn(async (id) => {
          const row = rows.find((found) => found.id === id)
          kept = { row, entries }
          rows = rows.filter((found) => found.id !== id)
          return null
        }),
      },
    },
    backup: {
      Backups: {
        Deleted: vi.fn(async () => JSON.stringify(kept && { id: kept.row.id, name: kept.row.name, entries: kept.entries })),
        UndoDelete: vi.fn(async (id) => {
          if (kept?.row.id !== id) throw `Nothing deleted is kept for the debt ${id}.`
          rows = [...rows, kept.row]
          const { row } = kept
          kept = null
          return JSON.stringify(row)
        }),
        Problem: vi.fn(async () => 'null'),
      },
    },
  }
  globalThis.backend = native
  return native
}

let wrapper
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
  delete globalThis.backend
  backupProblemText.value = ''
  vi.useRealTimers()
  vi.restoreAllMocks()
})

async function mountMain() {
  wrapper = mount(DebtsMain, {
    global: { plugins: [makeVuetify()], stubs: { DebtsTable: true, PayoffPlan: true } },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}

async function deleteCar() {
  wrapper.findComponent(DebtsTable).vm.$emit('deleteDebt', { ...wrapper.vm.bills.find((bill) => bill.id === 7) })
  await flushPromises()
}

const offer = () => wrapper.find('.delete-undo')
const names = () => wrapper.vm.bills.map((bill) => bill.name)

// The toolbar's "Add debt", where the focus goes when the offer ends.
function addDebtButton() {
  const button = document.createElement('button')
  button.className = 'add-debt'
  document.body.append(button)
  return button
}

describe('the undo of a delete', () => {
  it('offers "Deleted Car and its 14 entries." with Undo for ten seconds', async () => {
    const native = fakeNative()
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    await mountMain()
    await deleteCar()
    expect(native.backup.Backups.Deleted).toHaveBeenCalledTimes(1)
    expect(offer().find('.delete-undo-text').text()).toBe('Deleted Car and its 14 entries.')
    const undo = offer().get('button.delete-undo-action')
    expect(undo.text()).toBe('Undo')
    expect(document.getElementById(undo.attributes('aria-describedby')).textContent).toBe('Deleted Car and its 14 entries.')
    expect(wrapper.get('.delete-undo-status').attributes('role')).toBe('status')
    expect(wrapper.get('.delete-undo-status').text()).toBe('Deleted Car and its 14 entries.')
    expect(names()).toEqual(['Visa'])

    vi.advanceTimersByTime(undoShownMs - 1)
    await flushPromises()
    expect(offer().exists()).toBe(true)
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(offer().exists()).toBe(false)
    expect(wrapper.get('.delete-undo-status').text()).toBe('')
    expect(undoShownMs).toBe(10_000)
  })

  it('says one entry as one', async () => {
    fakeNative({ entries: 1 })
    await mountMain()
    await deleteCar()
    expect(offer().find('.delete-undo-text').text()).toBe('Deleted Car and its 1 entry.')
  })

  it('offers the Undo of a debt without entries as "Deleted Car."', async () => {
    fakeNative({ entries: 0 })
    await mountMain()
    await deleteCar()
    expect(offer().find('.delete-undo-text').text()).toBe('Deleted Car.')
    expect(wrapper.get('.delete-undo-status').text()).toBe('Deleted Car.')
  })

  it.each([
    ['nothing is kept', (native) => native.backup.Backups.Deleted.mockResolvedValueOnce('null')],
    ['another debt\'s deletion is the one kept', (native) =>
      native.backup.Backups.Deleted.mockResolvedValueOnce('{"id":3,"name":"Gym","entries":2}')],
    ['the kept deletion cannot be read', (native) => native.backup.Backups.Deleted.mockRejectedValueOnce('no')],
  ])('offers nothing when %s, and the delete goes on', async (_, answer) => {
    const native = fakeNative()
    await mountMain()
    answer(native)
    await deleteCar()
    expect(offer().exists()).toBe(false)
    expect(names()).toEqual(['Visa'])
    expect(wrapper.find('.problem-change').exists()).toBe(false)
  })

  it('puts the debt back with Undo and reloads the list', async () => {
    const native = fakeNative()
    await mountMain()
    await deleteCar()
    const loads = native.debt.Debt.RetrieveDebts.mock.calls.length
    await offer().get('button.delete-undo-action').trigger('click')
    await flushPromises()
    expect(native.backup.Backups.UndoDelete.mock.calls).toEqual([[7]])
    expect(native.debt.Debt.RetrieveDebts).toHaveBeenCalledTimes(loads + 1)
    expect(names()).toEqual(['Visa', 'Car'])
    expect(wrapper.vm.bills.find((bill) => bill.name === 'Car').id).toBe(7)
    expect(offer().exists()).toBe(false)
  })

  it('ends the offer when a restore or an import replaces the data, and shows the list it brought', async () => {
    const native = fakeNative()
    await mountMain()
    await deleteCar()
    const loads = native.debt.Debt.RetrieveDebts.mock.calls.length
    dataReplaced()
    await flushPromises()
    expect(offer().exists()).toBe(false)
    expect(native.debt.Debt.RetrieveDebts).toHaveBeenCalledTimes(loads + 1)
  })

  it('says why when Undo is refused, and shows what is stored', async () => {
    const native = fakeNative()
    await mountMain()
    await deleteCar()
    native.backup.Backups.UndoDelete.mockRejectedValueOnce('No debt 7 deleted in this session can be put back.')
    await offer().get('button.delete-undo-action').trigger('click')
    await flushPromises()
    expect(wrapper.get('.problem-change').text()).toBe('No debt 7 deleted in this session can be put back.')
    expect(names()).toEqual(['Visa'])
  })

  it('puts the page\'s own failure of an Undo in words', async () => {
    const native = fakeNative()
    await mountMain()
    await deleteCar()
    native.backup.Backups.UndoDelete.mockRejectedValueOnce(new Error('the bridge is gone'))
    await offer().get('button.delete-undo-action').trigger('click')
    await flushPromises()
    expect(wrapper.get('.problem-change').text()).toBe('Car could not be put back: the bridge is gone')
  })

  it('keeps the offer past ten seconds while the pointer is on it, and ends it when it leaves', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    fakeNative()
    await mountMain()
    await deleteCar()
    await offer().trigger('pointerenter')
    vi.advanceTimersByTime(undoShownMs * 3)
    await flushPromises()
    expect(offer().exists()).toBe(true)
    await offer().trigger('pointerleave')
    await flushPromises()
    expect(offer().exists()).toBe(false)
  })

  it('ends the offer after ten seconds with the focus on Undo, and the focus goes on to Add debt', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    fakeNative()
    await mountMain()
    const addDebt = addDebtButton()
    await deleteCar()
    offer().get('button.delete-undo-action').element.focus()
    vi.advanceTimersByTime(undoShownMs - 1)
    await flushPromises()
    expect(document.activeElement.textContent.trim()).toBe('Undo')
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(offer().exists()).toBe(false)
    expect(document.activeElement).toBe(addDebt)
  })

  it('gives the focus Undo had to Add debt when Undo is pressed', async () => {
    fakeNative()
    await mountMain()
    const addDebt = addDebtButton()
    await deleteCar()
    const undo = offer().get('button.delete-undo-action')
    undo.element.focus()
    await undo.trigger('click')
    await flushPromises()
    expect(document.activeElement).toBe(addDebt)
    expect(names()).toEqual(['Visa', 'Car'])
  })

  it('leaves the offer up when the pointer leaves before the ten seconds are over', async () => {
    fakeNative()
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    await mountMain()
    await deleteCar()
    await offer().trigger('pointerenter')
    vi.advanceTimersByTime(undoShownMs / 2)
    await offer().trigger('pointerleave')
    await flushPromises()
    expect(offer().exists()).toBe(true)
    vi.advanceTimersByTime(undoShownMs / 2)
    await flushPromises()
    expect(offer().exists()).toBe(false)
  })

  it('asks at start whether the day\'s backup failed, and once more when it has had time to finish', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const native = fakeNative()
    native.backup.Backups.Problem.mockResolvedValueOnce('null')
      .mockResolvedValueOnce('"The backup (daily) could not be made: the disk is full."')
    await mountMain()
    expect(native.backup.Backups.Problem).toHaveBeenCalledTimes(1)
    expect(wrapper.get('.backup-problem').text()).toBe('')
    vi.advanceTimersByTime(startBackupMs)
    await flushPromises()
    expect(native.backup.Backups.Problem).toHaveBeenCalledTimes(2)
    expect(wrapper.get('.backup-problem').text()).toBe('The backup (daily) could not be made: the disk is full.')
    wrapper.unmount()
    wrapper = null
    await mountMain()
    wrapper.unmount()
    wrapper = null
    vi.advanceTimersByTime(startBackupMs)
    expect(native.backup.Backups.Problem).toHaveBeenCalledTimes(3)  // not asked for a page that has gone
  })

  it('asks after the delete whether the backup made before it failed, and says so in the quiet line', async () => {
    const native = fakeNative()
    await mountMain()
    expect(native.backup.Backups.Problem).toHaveBeenCalledTimes(1)  // at start
    native.backup.Backups.Problem.mockResolvedValueOnce('"The backup before deleting Car could not be made: the disk is full."')
    await deleteCar()
    expect(native.backup.Backups.Problem).toHaveBeenCalledTimes(2)
    expect(wrapper.get('.backup-problem').text()).toBe('The backup before deleting Car could not be made: the disk is full.')
    expect(names()).toEqual(['Visa'])
  })
})
