import { describe, expect, it } from 'vitest'
import {
  longDateText, progressChartLabel, progressDebtRows, progressMonthRows, progressSentence,
} from '../src/helpers/progressText'

const track = (months, toRecord = 0) => ({
  kept: '2027-01-02', start: '2027-01', strategy: 'avalanche', budget: '960.00', months, toRecord,
  debts: [
    { id: 1, name: 'Visa', startBalance: '4820.55', balance: '4105.18', paidOff: '14.8', planned: '4201.33' },
    { id: 2, name: 'Car', startBalance: '500.00', balance: '520.00', paidOff: '0.0', planned: '300.00' },
  ],
  added: [],
})

const month = (name, planned, owed) => ({ month: name, planned, owed })

describe('the kept plan in words', () => {
  it.each([
    ['2027-01-02', '2 January 2027'], ['2028-02-29', '29 February 2028'], ['2031-12-31', '31 December 2031'],
  ])('%s is %s', (date, text) => {
    expect(longDateText(date)).toBe(text)
  })

  it.each([
    ['ahead', [month('2027-01', '42480.12', '41275.62')], 0, '$1,204.50 ahead of the plan you kept on 2 January 2027.'],
    ['behind', [month('2027-01', '900.00', '1210.00')], 0, '$310.00 behind the plan you kept on 2 January 2027.'],
    ['on it', [month('2027-01', '900.00', '900.00')], 0, 'On the plan you kept on 2 January 2027.'],
    ['behind, payments to record', [month('2027-01', '1000.00', '1100.00'), month('2027-02', '900.00', '1210.00')], 2,
      '$310.00 behind the plan you kept on 2 January 2027 after this month\'s payments.'],
    ['not started', [], 0, 'The plan you kept on 2 January 2027 starts in January 2027.'],
  ])('says how this month compares: %s', (what, months, toRecord, sentence) => {
    expect(progressSentence(track(months, toRecord))).toBe(sentence)
    expect(progressChartLabel(track(months, toRecord))).toContain(sentence)
  })

  it('gives each debt its share paid off and the figures beside its bar', () => {
    expect(progressDebtRows(track([]))).toEqual([
      { id: 1, name: 'Visa', paidOff: 14.8, paidOffText: '14.8% paid off', balance: 'Owed $4,105.18',
        expected: 'the kept plan expected $4,201.33 by now' },
      { id: 2, name: 'Car', paidOff: 0, paidOffText: '0.0% paid off', balance: 'Owed $520.00',
        expected: 'the kept plan expected $300.00 by now' },
    ])
  })

  it('lists the months for the table view', () => {
    expect(progressMonthRows(track([month('2027-01', '1300.00', '1350.00'), month('2027-02', '1100.00', '1370.5')])))
      .toEqual([
        { month: 'January 2027', planned: '$1,300.00', owed: '$1,350.00' },
        { month: 'February 2027', planned: '$1,100.00', owed: '$1,370.50' },
      ])
  })
})
