import { describe, expect, it } from 'vitest'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'
import {
  budgetStepText, chartLabel, compareRows, debtRows, dueDayText, durationText, monthAfter,
  monthTitle, planCsv, planWarnings, statementTexts, summaryText,
} from '../src/helpers/planText'

const summary = (months, debtFree, interest) => ({ months, debtFree, interest, paid: '0.00' })

// A small answer as the native planner gives it: two debts over three months.
const answer = {
  strategy: 'snowball',
  budget: '60.00',
  start: '2027-11',
  plan: summary(3, '2028-01', '2.23'),
  debts: [
    {
      id: 3, name: 'Card, "Gold"', payoffMonth: 3, interest: '2.23', rank: 2,
      minimumsOnly: { months: 88, paid: '1750.66' }, in36: { payment: '35.66', paid: '1283.41' },
    },
    {
      id: 5, name: 'Medical', payoffMonth: 1, interest: '0.00', rank: 1,
      minimumsOnly: { months: null, paid: '123456.70' }, in36: { payment: '1.45', paid: '52.00' },
    },
  ],
  schedule: [
    { month: 1, date: '2027-11', payments: ['10.00', '50.00'], interest: ['1.00', '0.00'], balances: ['91.00', '0.00'] },
    { month: 2, date: '2027-12', payments: ['60.00', '0.00'], interest: ['0.91', '0.00'], balances: ['31.91', '0.00'] },
    { month: 3, date: '2028-01', payments: ['32.23', '0.00'], interest: ['0.32', '0.00'], balances: ['0.00', '0.00'] },
  ],
  compare: {
    avalanche: summary(3, '2028-01', '1.46'),
    snowball: summary(3, '2028-01', '2.23'),
    interest: summary(3, '2028-01', '1.46'),
    minimums: summary(11, '2028-09', '5.90'),
    current: summary(null, null, '1234.00'),
  },
  warnings: [
    { id: 3, name: 'Card, "Gold"', text: 'Card, "Gold" is not paid off within 100 years.' },
    { text: 'In payment 7 the budget falls 5.00 short of the minimum payments; every minimum is paid in full all the same.', firstMonth: 7, months: 1, short: '5.00' },
  ],
  skipped: [],
  leftOut: [{ id: 8, name: 'Mortgage' }],
}

describe('plan texts', () => {
  it('names months and counts on from the start month', () => {
    expect(monthTitle('2031-06')).toBe('June 2031')
    expect(monthTitle('2027-01')).toBe('January 2027')
    expect(dueDayText('2028-02-29')).toBe('29 February')
    expect(dueDayText('2027-12-01')).toBe('1 December')
    expect(dueDayText(null)).toBe('no due day')
    expect(monthAfter('2027-11', 2)).toBe('2028-01')
    expect(monthAfter('2027-01', -1)).toBe('2026-12')
    expect(monthAfter('2027-12', 0)).toBe('2027-12')
  })

  it('says when, how many payments, the interest and the savings against both baselines', () => {
    expect(summaryText(answer)).toBe(
      'You are debt-free in January 2028 after 3 payments, paying $2.23 in interest. Against paying only the ' +
        'minimums it saves $3.67 of interest and is paid off 8 months sooner; paying as today does not pay ' +
        'everything off within 100 years.',
    )
  })

  it.each([
    [summary(2, '2027-12', '1.00'), 'it costs $1.23 more interest and is paid off 1 month later'],
    [summary(3, '2028-01', '2.23'), 'it costs the same interest and is paid off in the same month'],
    [summary(60, '2032-10', '9.00'), 'it saves $6.77 of interest and is paid off 57 months sooner'],
  ])('words a worse or equal baseline plainly', (minimums, words) => {
    expect(summaryText({ ...answer, compare: { ...answer.compare, minimums } })).toContain(words)
  })

  it('says when nothing is owed or the debts are never paid off', () => {
    expect(summaryText({ ...answer, plan: summary(0, '2027-10', '0.00') })).toBe(
      'Nothing is owed: you are debt-free already.',
    )
    expect(summaryText({ ...answer, budget: '1500.5', plan: summary(null, null, '99.00') })).toBe(
      'At $1,500.50 a month the debts are not paid off within 100 years.',
    )
  })

  it('compares every strategy and both baselines, the chosen one marked', () => {
    expect(compareRows(answer)).toEqual([
      { name: 'avalanche', title: 'Avalanche', chosen: false, debtFree: 'January 2028', payments: '3', interest: '$1.46' },
      { name: 'snowball', title: 'Snowball', chosen: true, debtFree: 'January 2028', payments: '3', interest: '$2.23' },
      { name: 'interest', title: 'Highest interest', chosen: false, debtFree: 'January 2028', payments: '3', interest: '$1.46' },
      { name: 'minimums', title: 'Minimums only', chosen: false, debtFree: 'September 2028', payments: '11', interest: '$5.90' },
      { name: 'current', title: 'Current payments', chosen: false, debtFree: 'Not within 100 years', payments: '—', interest: 'Never paid off' },
    ])
  })

  it('lists each debt with its rank, payoff month, interest and its own warnings', () => {
    const paid = { id: 9, name: 'Old', payoffMonth: 0, interest: '0.00', rank: null }
    const never = { id: 4, name: 'Loan', payoffMonth: null, interest: '10.00', rank: 3 }
    expect(debtRows({ ...answer, debts: [...answer.debts, paid, never] })).toEqual([
      {
        id: 3, name: 'Card, "Gold"', rank: '2', payoff: 'January 2028 (payment 3)', interest: '$2.23',
        statement: ['Minimums only: 7 years 4 months, $1,750.66', 'Clear in 36 months: $35.66 a month, $1,283.41'],
        warnings: ['Card, "Gold" is not paid off within 100 years.'],
      },
      {
        id: 5, name: 'Medical', rank: '1', payoff: 'November 2027 (payment 1)', interest: '$0.00',
        statement: ['Minimums only: Never paid off, $123,456.70 paid within 100 years',
          'Clear in 36 months: $1.45 a month, $52.00'],
        warnings: [],
      },
      { id: 9, name: 'Old', rank: '—', payoff: 'Paid already', interest: '$0.00', statement: [], warnings: [] },
      { id: 4, name: 'Loan', rank: '3', payoff: 'Not within 100 years', interest: 'Never paid off', statement: [], warnings: [] },
    ])
  })

  it.each([
    [1, '1 month'], [5, '5 months'], [12, '1 year'], [13, '1 year 1 month'], [88, '7 years 4 months'],
    [24, '2 years'], [1199, '99 years 11 months'],
  ])('writes %i months as %j', (months, text) => {
    expect(durationText(months)).toBe(text)
  })

  it('shows no statement figures for a debt paid already or an answer without them', () => {
    const figures = { minimumsOnly: { months: 0, paid: '0.00' }, in36: { payment: '0.00', paid: '0.00' } }
    expect(statementTexts({ payoffMonth: 0, ...figures })).toEqual([])
    expect(statementTexts({ payoffMonth: 4 })).toEqual([])
  })

  it('keeps the warnings about the whole plan apart from those about a debt', () => {
    expect(planWarnings(answer)).toEqual([answer.warnings[1].text])
  })

  it('writes a budget change with its amount in dollars', () => {
    expect(budgetStepText({ month: '2027-06', budget: '1200' })).toBe('From June 2027: $1,200.00')
    expect(budgetStepText({ month: '2028-01', budget: '99.5' })).toBe('From January 2028: $99.50')
  })

  it('gives the chart a label that states the summary', () => {
    expect(chartLabel(answer)).toBe(`Chart of each debt's balance month by month. ${summaryText(answer)}`)
  })
})

describe('debt-plan.csv', () => {
  it('has a header and one row per month and debt, each line ended by CRLF', () => {
    expect(planCsv(answer)).toBe(
      'Month,Date,Debt,Payment,Interest,Balance\r\n' +
        '1,2027-11,"Card, ""Gold""",10.00,1.00,91.00\r\n' +
        '1,2027-11,Medical,50.00,0.00,0.00\r\n' +
        '2,2027-12,"Card, ""Gold""",60.00,0.91,31.91\r\n' +
        '2,2027-12,Medical,0.00,0.00,0.00\r\n' +
        '3,2028-01,"Card, ""Gold""",32.23,0.32,0.00\r\n' +
        '3,2028-01,Medical,0.00,0.00,0.00\r\n',
    )
    expect(planCsv({ ...answer, schedule: [] })).toBe('Month,Date,Debt,Payment,Interest,Balance\r\n')
    expect(planCsv(answer)).not.toContain('Mortgage')  // a debt left out is in no row
  })

  it('names a currency other than US dollars in the header and keeps the amounts plain', () => {
    try {
      setMoneySetting({ currency: 'CHF', locale: 'de-CH' })
      const text = planCsv(answer)
      expect(text.split('\r\n')[0]).toBe('Month,Date,Debt,Payment (CHF),Interest (CHF),Balance (CHF)')
      expect(text.split('\r\n')[1]).toBe('1,2027-11,"Card, ""Gold""",10.00,1.00,91.00')
    } finally {
      setMoneySetting(defaultMoneySetting)
    }
  })
})
