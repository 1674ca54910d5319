import { describe, expect, it } from 'vitest'
import {
  longDateText, progressChartLabel, progressDebtRows, progressMonthRows, progressSentence, thisMonthText,
} from '../src/helpers/progressText'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'
import { dateText } from '../src/helpers/dates'

// As Track answers: the last month run through is the one before this month.
const track = (months, toRecord = 0, thisMonth = null) => ({
  kept: '2027-01-02', start: '2027-01', strategy: 'avalanche', budget: '960.00', months, toRecord, thisMonth,
  completed: months.length >= 2 ? months[months.length - 2] : null,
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
    ['on its first day', [month('2027-01', '900.00', '1210.00')], 2,
      'On track: the plan you kept on 2 January 2027 starts this month.'],
    ['ahead', [month('2027-01', '42480.12', '41275.62'), month('2027-02', '41000.00', '41000.00')], 0,
      '$1,204.50 ahead of the plan you kept on 2 January 2027 (end of January).'],
    ['behind, whatever this month holds', [month('2027-01', '1000.00', '1100.00'), month('2027-02', '900.00', '1210.00'),
      month('2027-03', '100.00', '0.00')], 2, '$310.00 behind the plan you kept on 2 January 2027 (end of February).'],
    ['on it', [month('2027-01', '900.00', '900.00'), month('2027-02', '800.00', '900.00')], 0,
      'On the plan you kept on 2 January 2027 (end of January).'],
    ['not started', [], 0, 'The plan you kept on 2 January 2027 starts in January 2027.'],
  ])('says how the months run through compare: %s', (what, months, toRecord, sentence) => {
    expect(progressSentence(track(months, toRecord))).toBe(sentence)
    expect(progressChartLabel(track(months, toRecord))).toContain(sentence)
  })

  it.each([
    [{ payments: 5, recorded: 2, planned: '1020.00', paid: '450.00' }, 'This month: 2 of 5 payments recorded, $450.00 of $1,020.00.'],
    [{ payments: 1, recorded: 0, planned: '80.5', paid: '0.00' }, 'This month: 0 of 1 payment recorded, $0.00 of $80.50.'],
    [{ payments: 0, recorded: 0, planned: '0.00', paid: '0.00' }, ''],
    [null, ''],
  ])('says this month\'s payments: %o', (thisMonth, text) => {
    expect(thisMonthText(track([month('2027-01', '900.00', '900.00')], 0, thisMonth))).toBe(text)
  })

  it('gives each debt its share paid off and the figures beside its bar', () => {
    expect(progressDebtRows(track([]))).toEqual([
      { id: 1, name: 'Visa', paidOff: 14.8, paidOffText: '14.8% paid off', balance: 'Owed $4,105.18',
        expected: 'the kept plan expected $4,201.33 by now' },
      { id: 2, name: 'Car', paidOff: 0, paidOffText: '0.0% paid off', balance: 'Owed $520.00',
        expected: 'the kept plan expected $300.00 by now' },
    ])
  })

  it('writes the share paid off in the money format\'s locale', () => {
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    try {
      expect(progressDebtRows(track([])).map((row) => row.paidOffText)).toEqual(['14,8\u00a0% paid off', '0,0\u00a0% paid off'])
    } finally {
      setMoneySetting(defaultMoneySetting)
    }
  })

  it('lists the months for the table view', () => {
    expect(progressMonthRows(track([month('2027-01', '1300.00', '1350.00'), month('2027-02', '1100.00', '1370.5')])))
      .toEqual([
        { month: 'January 2027', planned: '$1,300.00', owed: '$1,350.00' },
        { month: 'February 2027', planned: '$1,100.00', owed: '$1,370.50' },
      ])
  })
})

describe('dateText', () => {
  it.each([
    ['2027-02-04', undefined, '4 February 2027'],
    ['2027-02-04', 2027, '4 February'],
    ['2026-12-15', 2027, '15 December 2026'],
    ['2028-02-29', 2028, '29 February'],
  ])('%s in %s reads %s', (date, year, text) => {
    expect(dateText(date, year)).toBe(text)
  })
})
