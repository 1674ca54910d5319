import { beforeEach, expect, it, vi } from 'vitest'
import { nextTick, shallowRef } from 'vue'
import { fetchHistory } from '../src/services/payments'
import { useMonthPayments } from '../src/composables/useMonthPayments'

vi.mock('../src/services/payments', () => ({
  fetchHistory: vi.fn(async (id) => (id === 2 ? [{ id: 7, paidOn: '2027-01-03', amount: '40.00' }] : [])),
  undoPayment: vi.fn(),
}))

beforeEach(() => fetchHistory.mockClear())

// Each budget slider step makes a new plan with the same rows: reading every row's history
// again for each would be a hundred calls a step.
it('reads the rows\' histories again when the rows or the month change, not for each new plan', async () => {
  const plan = shallowRef({ ids: [1, 2], month: '2027-01' })
  const months = useMonthPayments(() => plan.value.ids, () => plan.value.month, () => {})
  const cases = [
    [{ ids: [1, 2], month: '2027-01' }, []],
    [{ ids: [1, 2, 3], month: '2027-01' }, [1, 2, 3]],
    [{ ids: [1, 2, 3], month: '2027-02' }, [1, 2, 3]],
    [{ ids: [1, 2, 3], month: '2027-02' }, []],
  ]
  for (const [next, read] of cases) {
    fetchHistory.mockClear()
    plan.value = next
    await nextTick()
    await vi.waitFor(() => expect(fetchHistory.mock.calls.map(([id]) => id)).toEqual(read), { timeout: 20_000 })
  }
  plan.value = { ids: [1, 2], month: '2027-01' }
  await vi.waitFor(() => expect(months.paid.value.get(2)?.id).toBe(7), { timeout: 20_000 })
})
