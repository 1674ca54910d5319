import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import DebtsMain from '../src/components/DebtsMain.vue'
import DebtsTable from '../src/components/DebtsTable.vue'
import DebtExport from '../src/components/DebtExport.vue'
import TotalsDisplay from '../src/components/TotalsDisplay.vue'
import { makeVuetify } from '../src/plugins/vuetify'

// A stand-in for the native side: keeps wire records, numbers new ones and refuses a
// due day that is not a whole number, as the bridge does.
function fakeStore(records = []) {
  let rows = records.map((record) => ({ ...record }))
  let nextId = Math.max(0, ...rows.map((row) => row.id)) + 1
  const toRow = (ID, DueDay, Total, MonthlyMin, MonthlyActual, Interest, Name, DebtType) => {
    if (!Number.isInteger(DueDay ?? 0)) {
      throw 'error parsing arguments: cannot read the argument as int'
    }
    return {
      id: ID ?? 0, dueDay: DueDay ?? 0, name: Name ?? '', type: DebtType ?? '',
      total: Total ?? '', monthlyMin: MonthlyMin ?? '', monthlyActual: MonthlyActual ?? '', interest: Interest ?? '',
    }
  }
  return {
    rows: () => rows,
    debt: {
      Debt: {
        RetrieveDebts: vi.fn(async () => rows.map((row) => ({ ...row }))),
        CreateDebtItem: vi.fn(async (...args) => {
          rows.push({ ...toRow(...args), id: nextId++ })
          return null
        }),
        UpdateDebtItem: vi.fn(async (...args) => {
          const row = toRow(...args)
          rows = rows.map((old) => (old.id === row.id ? row : old))
          return null
        }),
        DeleteDebtItem: vi.fn(async (id) => {
          rows = rows.filter((row) => row.id !== id)
          return null
        }),
      },
    },
  }
}

const visa = { id: 1, dueDay: 3, name: 'Visa', type: 'Credit Card', total: '1000', monthlyMin: '25', monthlyActual: '100', interest: '19.99' }
const car = { id: 2, dueDay: 20, name: 'Car', type: 'Car Loan', total: '5000', monthlyMin: '150', monthlyActual: '200', interest: '' }

let store
let log

beforeEach(() => {
  log = vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(() => {
  delete globalThis.backend
  vi.restoreAllMocks()
})

async function mountMain(records) {
  store = fakeStore(records)
  globalThis.backend = store
  const wrapper = mount(DebtsMain, {
    global: { plugins: [makeVuetify()], stubs: { DebtsTable: true } },
  })
  await flushPromises()
  return wrapper
}

const table = (wrapper) => wrapper.findComponent(DebtsTable)
const totals = (wrapper) => wrapper.findComponent(TotalsDisplay)
const consoleTexts = () => log.mock.calls.map((call) => call[0]).filter((text) => typeof text === 'string')
const problemText = (wrapper, kind) => wrapper.find(`.problem-${kind}`).text()

describe('DebtsMain', () => {
  it('loads the list when created and hands it to its children', async () => {
    const wrapper = await mountMain([visa, car])
    expect(consoleTexts()).toContain('getDebts')
    expect(wrapper.vm.bills.map((bill) => bill.name)).toEqual(['Visa', 'Car'])
    expect(table(wrapper).props()).toEqual({ bills: wrapper.vm.bills, useActual: true, paymentsLeftTexts: new Map() })
    expect(wrapper.findComponent(DebtExport).props('bills')).toBe(wrapper.vm.bills)
    expect(totals(wrapper).props()).toEqual({ total: 6000, monthly: 300, useActual: true })
  })

  it('has sums of 0 with no debts', async () => {
    const wrapper = await mountMain([])
    expect(totals(wrapper).props()).toEqual({ total: 0, monthly: 0, useActual: true })
  })

  it('switches the monthly sum between actual and minimum payments', async () => {
    const wrapper = await mountMain([visa, car])
    await totals(wrapper).vm.$emit('useActual')
    expect(totals(wrapper).props()).toEqual({ total: 6000, monthly: 175, useActual: false })
    expect(table(wrapper).props('useActual')).toBe(false)
    await totals(wrapper).vm.$emit('useActual')
    expect(totals(wrapper).props('monthly')).toBe(300)
    expect(table(wrapper).props('useActual')).toBe(true)
  })

  it('makes a sum not-a-number when one stored amount does not parse', async () => {
    const wrapper = await mountMain([visa, { ...car, total: 'lots', monthlyMin: 'abc' }])
    expect(wrapper.vm.total).toBeNaN()
    expect(wrapper.vm.monthly).toBe(300)
    await totals(wrapper).vm.$emit('useActual')
    expect(wrapper.vm.monthly).toBeNaN()
  })

  it('adds a debt from a copy taken when the event arrives, then reloads', async () => {
    const wrapper = await mountMain([visa])
    const form = { name: 'Car', type: 'Car Loan', interest: 0, total: 5000, monthlyMin: 150, monthlyActual: 200, dueDay: 20, extra: 'x' }
    table(wrapper).vm.$emit('addDebt', form)
    Object.assign(form, { name: '', total: 0, dueDay: 0 }) // the dialog clears its form at once
    await flushPromises()

    expect(store.debt.Debt.CreateDebtItem).toHaveBeenCalledWith(
      undefined, 20, '5000', '150', '200', '0', 'Car', 'Car Loan',
    )
    expect(consoleTexts()).toEqual(expect.arrayContaining(['createDebt']))
    expect(store.debt.Debt.RetrieveDebts).toHaveBeenCalledTimes(2)
    expect(wrapper.vm.bills.map((bill) => [bill.id, bill.name, bill.total])).toEqual([
      [1, 'Visa', 1000],
      [2, 'Car', 5000],
    ])
    expect(wrapper.find('.v-alert').exists()).toBe(false)
  })

  it('updates a debt and completes only after the reload', async () => {
    const wrapper = await mountMain([visa, car])
    await wrapper.vm.updateDebt({ ...wrapper.vm.bills[1], total: 4800 })
    expect(consoleTexts()).toContain('updateDebt')
    expect(store.debt.Debt.UpdateDebtItem).toHaveBeenCalledWith(2, 20, '4800', '150', '200', '0', 'Car', 'Car Loan')
    expect(wrapper.vm.bills[1].total).toBe(4800)
    expect(totals(wrapper).props('total')).toBe(5800)
  })

  it('deletes by id only, then reloads without the debt', async () => {
    const wrapper = await mountMain([visa, car])
    table(wrapper).vm.$emit('deleteDebt', { ...wrapper.vm.bills[0] })
    await flushPromises()
    expect(consoleTexts()).toContain('deleteDebt')
    expect(store.debt.Debt.DeleteDebtItem.mock.calls).toEqual([[1]])
    expect(wrapper.vm.bills.map((bill) => bill.id)).toEqual([2])
  })

  it('ignores the reset event of the table', async () => {
    const wrapper = await mountMain([visa])
    table(wrapper).vm.$emit('reset')
    await flushPromises()
    expect(store.debt.Debt.RetrieveDebts).toHaveBeenCalledTimes(1)
    expect(wrapper.vm.bills).toHaveLength(1)
  })

  it.each([
    ['a fraction', 5.5],
    ['an emptied field', ''],
    ['text', 'soon'],
  ])('says why an add with a due day holding %s was refused, and reloads', async (_, dueDay) => {
    const wrapper = await mountMain([visa])
    await wrapper.vm.createDebt({ name: 'Gym', type: 'Other', interest: 0, total: 90, monthlyMin: 30, monthlyActual: 30, dueDay })
    expect(problemText(wrapper, 'change')).toBe(
      'The debt could not be added: the Due Day must be a whole number. The list shows what is stored.',
    )
    expect(store.debt.Debt.RetrieveDebts).toHaveBeenCalledTimes(2)
    expect(wrapper.vm.bills.map((bill) => bill.name)).toEqual(['Visa'])
  })

  it('passes on the reason of any other refusal and clears it after a change that works', async () => {
    const wrapper = await mountMain([visa])
    store.debt.Debt.UpdateDebtItem.mockRejectedValueOnce('disk full')
    await wrapper.vm.updateDebt({ ...wrapper.vm.bills[0], total: 1 })
    expect(problemText(wrapper, 'change')).toBe(
      'The changes to the debt could not be saved: disk full. The list shows what is stored.',
    )
    expect(wrapper.vm.bills[0].total).toBe(1000)

    await wrapper.vm.deleteDebt(wrapper.vm.bills[0])
    expect(wrapper.find('.problem-change').exists()).toBe(false)
    expect(wrapper.vm.bills).toEqual([])
  })

  it('says so when the list cannot be loaded, and loads again on request', async () => {
    store = fakeStore([visa])
    store.debt.Debt.RetrieveDebts.mockRejectedValueOnce('store unavailable')
    globalThis.backend = store
    const wrapper = mount(DebtsMain, { global: { plugins: [makeVuetify()], stubs: { DebtsTable: true } } })
    await flushPromises()
    expect(wrapper.vm.bills).toEqual([])
    expect(problemText(wrapper, 'load')).toContain('The debts could not be loaded: store unavailable.')

    await wrapper.get('.problem-load button.v-btn').trigger('click')
    await flushPromises()
    expect(wrapper.find('.problem-load').exists()).toBe(false)
    expect(wrapper.vm.bills.map((bill) => bill.name)).toEqual(['Visa'])
  })

  it('keeps the list it has when a later load fails', async () => {
    const wrapper = await mountMain([visa])
    store.debt.Debt.RetrieveDebts.mockResolvedValueOnce({ not: 'a list' })
    await wrapper.vm.getDebts()
    expect(wrapper.vm.bills.map((bill) => bill.name)).toEqual(['Visa'])
    expect(wrapper.find('.problem-load').exists()).toBe(true)
  })

  it('lets the user dismiss a message', async () => {
    const wrapper = await mountMain([visa])
    store.debt.Debt.DeleteDebtItem.mockRejectedValueOnce('locked')
    await wrapper.vm.deleteDebt(wrapper.vm.bills[0])
    await wrapper.get('.problem-change .v-alert__close button').trigger('click')
    expect(wrapper.find('.problem-change').exists()).toBe(false)

    // The same failure again must show again, not stay hidden behind the closed one.
    store.debt.Debt.DeleteDebtItem.mockRejectedValueOnce('locked')
    await wrapper.vm.deleteDebt(wrapper.vm.bills[0])
    await flushPromises()
    expect(wrapper.find('.problem-change').exists()).toBe(true)
  })

  it('applies only the answer of the latest of overlapping reloads', async () => {
    const wrapper = await mountMain([visa])
    const answers = []
    store.debt.Debt.RetrieveDebts.mockImplementation(
      () => new Promise((resolve, reject) => answers.push({ resolve, reject })),
    )
    const older = wrapper.vm.getDebts()
    const newer = wrapper.vm.getDebts()
    answers[1].resolve([car])
    await newer
    answers[0].resolve([visa, car])
    await older
    expect(wrapper.vm.bills.map((bill) => bill.name)).toEqual(['Car'])

    const failing = wrapper.vm.getDebts()
    const latest = wrapper.vm.getDebts()
    answers[3].resolve([visa])
    await latest
    answers[2].reject('late failure')
    await failing
    expect(wrapper.vm.bills.map((bill) => bill.name)).toEqual(['Visa'])
    expect(wrapper.find('.problem-load').exists()).toBe(false)
  })
})
