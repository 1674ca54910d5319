import { describe, expect, it } from 'vitest'
import { monthAfter, withSchedule } from '../src/helpers/planSeries'

describe('withSchedule', () => {
  it.each([
    ['2027-01', 0, '2027-01'],
    ['2027-11', 2, '2028-01'],
    ['2027-12', 13, '2029-01'],
    ['1999-06', 1200, '2099-06'],
  ])('%s plus %i months is %s', (start, months, month) => {
    expect(monthAfter(start, months)).toBe(month)
  })

  // A series ends the month its debt is paid off: the months after it are 0.
  it('makes the schedule of balances from each debt\'s series', () => {
    const answer = { start: '2027-11', debts: [{ id: 3 }, { id: 5 }, { id: 8 }], series: { months: 3, balances: [[4600, 0], [4500, 3146, 0], [0]] } }
    expect(withSchedule(answer)).toEqual({
      start: '2027-11',
      debts: [{ id: 3 }, { id: 5 }, { id: 8 }],
      schedule: [
        { month: 1, date: '2027-11', balances: [46, 45, 0] },
        { month: 2, date: '2027-12', balances: [0, 31.46, 0] },
        { month: 3, date: '2028-01', balances: [0, 0, 0] },
      ],
    })
    expect(withSchedule({ start: '2027-11', debts: [], series: { months: 0, balances: [] } }).schedule).toEqual([])
    const full = { start: '2027-11', schedule: [{ month: 1, date: '2027-11', balances: ['1.00'] }] }
    expect(withSchedule(full)).toBe(full)
  })
})
