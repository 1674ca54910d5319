import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createBill, deleteBill, fetchBills, updateBill } from '../src/services/bills'
import { GoBill } from '../src/services/GoBill'

function fakeBackend() {
  return {
    debt: {
      Debt: {
        RetrieveDebts: vi.fn(async () => []),
        CreateDebtItem: vi.fn(async () => null),
        UpdateDebtItem: vi.fn(async () => null),
        DeleteDebtItem: vi.fn(async () => null),
      },
    },
  }
}

const wire = (fields) => ({
  id: 1,
  dueDay: 15,
  name: 'Visa',
  type: 'Credit Card',
  total: '1000',
  monthlyMin: '25',
  monthlyActual: '100',
  interest: '19.99',
  ...fields,
})

let debt
let log

beforeEach(() => {
  globalThis.backend = fakeBackend()
  debt = globalThis.backend.debt.Debt
  log = vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(() => {
  delete globalThis.backend
  vi.restoreAllMocks()
})

describe('fetchBills', () => {
  it('turns wire records into view records with numeric amounts, in order', async () => {
    debt.RetrieveDebts.mockResolvedValue([
      wire({ id: 3, name: 'Car', type: 'Car Loan', total: '1500.50', dueDay: 31 }),
      wire({ id: 1 }),
    ])
    const bills = await fetchBills()
    expect(bills).toEqual([
      { id: 3, name: 'Car', type: 'Car Loan', total: 1500.5, interest: 19.99, monthlyMin: 25, monthlyActual: 100, dueDay: 31 },
      { id: 1, name: 'Visa', type: 'Credit Card', total: 1000, interest: 19.99, monthlyMin: 25, monthlyActual: 100, dueDay: 15 },
    ])
    expect(Object.keys(bills[0])).toEqual([
      'id', 'name', 'type', 'total', 'interest', 'monthlyMin', 'monthlyActual', 'dueDay',
    ])
  })

  it.each([
    ['', 0],
    ['0', 0],
    ['12.5abc', 12.5],
    ['  42', 42],
    ['1e3', 1000],
    ['-7', -7],
  ])('reads the amount %j as %d', async (text, expected) => {
    debt.RetrieveDebts.mockResolvedValue([
      wire({ total: text, interest: text, monthlyMin: text, monthlyActual: text }),
    ])
    const [bill] = await fetchBills()
    for (const key of ['total', 'interest', 'monthlyMin', 'monthlyActual']) {
      expect(bill[key]).toBe(expected)
    }
  })

  it.each([['abc'], ['   '], ['$5']])('reads the amount %j as not-a-number', async (text) => {
    debt.RetrieveDebts.mockResolvedValue([wire({ total: text, monthlyActual: text })])
    const [bill] = await fetchBills()
    expect(bill.total).toBeNaN()
    expect(bill.monthlyActual).toBeNaN()
    expect(bill.monthlyMin).toBe(25)
  })

  it('logs the received list and then the converted one', async () => {
    const received = [wire({ total: '' })]
    debt.RetrieveDebts.mockResolvedValue(received)
    const bills = await fetchBills()
    expect(log).toHaveBeenCalledTimes(2)
    expect(log.mock.calls[0]).toContain(received)
    expect(log.mock.calls[1]).toContain(bills)
  })

  it('gives an empty list for an empty store, still logging both lists', async () => {
    await expect(fetchBills()).resolves.toEqual([])
    expect(log).toHaveBeenCalledTimes(2)
    for (const call of log.mock.calls) expect(call).toContainEqual([])
  })

  it('passes a rejection through with the same reason', async () => {
    debt.RetrieveDebts.mockRejectedValue('store unavailable')
    await expect(fetchBills()).rejects.toBe('store unavailable')
    expect(log).not.toHaveBeenCalled()
  })

  it.each([[null], [{}], ['[]']])('fails when the answer %j is not a list', async (answer) => {
    debt.RetrieveDebts.mockResolvedValue(answer)
    await expect(fetchBills()).rejects.toThrow(TypeError)
  })
})

describe('createBill and updateBill', () => {
  const record = {
    name: 'Visa',
    type: 'Credit Card',
    total: 1500,
    interest: 0.1,
    monthlyMin: 'abc',
    dueDay: 15,
  }

  it('sends the eight arguments with amounts as text and no id for a new debt', async () => {
    await expect(createBill(record)).resolves.toBeUndefined()
    expect(debt.CreateDebtItem).toHaveBeenCalledTimes(1)
    const args = debt.CreateDebtItem.mock.calls[0]
    expect(args).toHaveLength(8)
    expect(args).toEqual([undefined, 15, '1500', 'abc', undefined, '0.1', 'Visa', 'Credit Card'])
  })

  it('sends the same arguments for the same record through update', async () => {
    const edited = { ...record, id: 9, monthlyActual: 1e21 }
    await createBill(edited)
    await updateBill(edited)
    expect(debt.UpdateDebtItem.mock.calls[0]).toEqual(debt.CreateDebtItem.mock.calls[0])
    expect(debt.UpdateDebtItem.mock.calls[0]).toEqual([9, 15, '1500', 'abc', '1e+21', '0.1', 'Visa', 'Credit Card'])
  })

  it.each([
    ['a fraction', 5.5],
    ['an emptied field', ''],
    ['text', 'soon'],
  ])('passes a due day holding %s unchanged', async (_, dueDay) => {
    await updateBill({ ...record, id: 2, dueDay })
    expect(debt.UpdateDebtItem.mock.calls[0][1]).toBe(dueDay)
  })

  it('sends an emptied amount as the empty text', async () => {
    await createBill({ ...record, interest: '' })
    expect(debt.CreateDebtItem.mock.calls[0][5]).toBe('')
  })

  it('passes rejections through with the same reason', async () => {
    const reason = 'error parsing arguments: due day'
    debt.CreateDebtItem.mockRejectedValue(reason)
    debt.UpdateDebtItem.mockRejectedValue(reason)
    await expect(createBill(record)).rejects.toBe(reason)
    await expect(updateBill(record)).rejects.toBe(reason)
  })

  it('waits for the answer before completing', async () => {
    let answer
    debt.CreateDebtItem.mockReturnValue(new Promise((resolve) => { answer = resolve }))
    let done = false
    const pending = createBill(record).then(() => { done = true })
    await Promise.resolve()
    expect(done).toBe(false)
    answer(null)
    await pending
    expect(done).toBe(true)
  })
})

describe('deleteBill', () => {
  it('sends the bare id', async () => {
    await expect(deleteBill(4)).resolves.toBeUndefined()
    expect(debt.DeleteDebtItem.mock.calls).toEqual([[4]])
  })

  it('passes a rejection through', async () => {
    debt.DeleteDebtItem.mockRejectedValue('gone wrong')
    await expect(deleteBill(4)).rejects.toBe('gone wrong')
  })
})

describe('GoBill.createFrom', () => {
  const full = {
    interest: '5', monthlyActual: '10', monthlyMin: '5', total: '100',
    type: 'Other', name: 'Loan', dueDay: 3, id: 8, extra: 'dropped',
  }

  it('copies the eight fields in record order and drops other keys', () => {
    const bill = GoBill.createFrom(full)
    expect(bill).toBeInstanceOf(GoBill)
    expect(Object.keys(bill)).toEqual([
      'id', 'dueDay', 'name', 'type', 'total', 'monthlyMin', 'monthlyActual', 'interest',
    ])
    expect(bill).not.toHaveProperty('extra')
    expect(bill.total).toBe('100')
  })

  it('reads a JSON text first', () => {
    expect({ ...GoBill.createFrom(JSON.stringify(full)) }).toEqual({ ...GoBill.createFrom(full) })
  })

  it('converts nothing and leaves missing fields absent', () => {
    const bill = GoBill.createFrom({ total: 12.5, dueDay: '7' })
    expect({ ...bill }).toEqual({ dueDay: '7', total: 12.5 })
    expect('id' in bill).toBe(false)
  })

  it('has no fields without a source', () => {
    expect(Object.keys(GoBill.createFrom())).toEqual([])
  })
})
