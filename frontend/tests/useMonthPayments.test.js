import { beforeEach, expect, it, vi } from 'vitest'
import { nextTick, shallowRef } from 'vue'
import { fetchLatest } from '../src/services/payments'
import { useMonthPayments } from '../src/composables/useMonthPayments'

// Debt 2's latest entry is a January payment, debt 3's a January charge, debt 4's a December payment.
const entries = [
  { id: 7, debtId: 2, kind: 'payment', paidOn: '2027-01-03', amount: '40.00' },
  { id: 9, debtId: 3, kind: 'charge', paidOn: '2027-01-04', amount: '5.00' },
  { id: 8, debtId: 4, kind: 'payment', paidOn: '2026-12-30', amount: '25.00' },
]
vi.mock('../src/services/payments', () => ({
  fetchLatest: vi.fn(async () => entries),
  undoPayment: vi.fn(),
}))

beforeEach(() => fetchLatest.mockClear())

// One call reads every debt's latest entry whatever the number of rows; new rows, a new month
// or a new plan of the same rows (each budget slider step) are matched against it without a
// call, and the paid rows are replaced only when they change.
it('reads the latest entries once, and matches the rows and the month against them', async () => {
  const plan = shallowRef({ ids: [1, 2], month: '2027-01' })
  const months = useMonthPayments(() => plan.value.ids, () => plan.value.month, () => {})
  const paidIds = () => [...months.paid.value.keys()]
  plan.value = { ids: [1, 2, 3], month: '2027-01' }
  await vi.waitFor(() => expect(paidIds()).toEqual([2]), { timeout: 20_000 })
  expect(fetchLatest).toHaveBeenCalledTimes(1)
  const cases = [
    [{ ids: [1, 2, 3, 4], month: '2027-01' }, [2]],
    [{ ids: [1, 2, 3, 4], month: '2026-12' }, [4]],
    [{ ids: [1, 2, 3], month: '2026-12' }, []],
    [{ ids: [3, 2], month: '2027-01' }, [2]],
  ]
  for (const [next, paid] of cases) {
    plan.value = next
    await nextTick()
    expect(paidIds()).toEqual(paid)
  }
  const shown = months.paid.value
  plan.value = { ids: [3, 2], month: '2027-01' }
  await nextTick()
  expect(months.paid.value).toBe(shown)
  expect(fetchLatest).toHaveBeenCalledTimes(1)
  expect(months.paid.value.get(2).id).toBe(7)
})

// The list loaded starts a read before the plan gives the month's rows: rows that come while
// it is on its way wait for it, and are matched once it is answered.
it('matches rows that come while the entries are read against that read, without a second', async () => {
  let answer
  fetchLatest.mockImplementationOnce(() => new Promise((resolve) => { answer = resolve }))
  const plan = shallowRef({ ids: [], month: '2027-01' })
  const months = useMonthPayments(() => plan.value.ids, () => plan.value.month, () => {})
  const reading = months.refresh()
  plan.value = { ids: [1, 2, 3], month: '2027-01' }
  await nextTick()
  expect(fetchLatest).toHaveBeenCalledTimes(1)
  expect(months.paid.value.size).toBe(0)
  answer(entries)
  await reading
  await nextTick()
  expect([...months.paid.value.keys()]).toEqual([2])
  expect(fetchLatest).toHaveBeenCalledTimes(1)
})

// A read that fails (the bridge gave up, the file is unreadable) is no proof that nothing was
// paid: the rows keep their payments.
it('keeps the paid rows when a read fails', async () => {
  const months = useMonthPayments(() => [2], () => '2027-01', () => {})
  await months.refresh()
  expect([...months.paid.value.keys()]).toEqual([2])
  fetchLatest.mockRejectedValueOnce('busy')
  await months.refresh()
  expect([...months.paid.value.keys()]).toEqual([2])
})
