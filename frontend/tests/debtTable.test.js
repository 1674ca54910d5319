import { afterEach, describe, expect, it } from 'vitest'
import {
  PAID_OFF,
  debtRows,
  paymentText,
  paymentsLeftTexts,
  plainText,
  rateText,
  rowRecord,
  totalText,
} from '../src/helpers/debtTable.js'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money.js'

describe('debts table cells', () => {
  it.each([
    [1234.5, '$1,234.50'],
    [0.001, '$0.00'],
    [0, PAID_OFF],
    [-50, PAID_OFF],
    [NaN, PAID_OFF],
  ])('Total Amount %d shows %s', (total, text) => {
    expect(totalText(total)).toBe(text)
  })

  it.each([
    [19.99, '19.99%'],
    [5, '5%'],
    [0, '0'],
    [-1, '0'],
    [NaN, '0'],
  ])('Interest Rate %d shows %s', (rate, text) => {
    expect(rateText(rate)).toBe(text)
  })

  it.each([
    [25, '$25.00'],
    [0, '0'],
    [-3, '0'],
    [NaN, '0'],
  ])('a monthly amount of %d shows %s', (amount, text) => {
    expect(paymentText(amount)).toBe(text)
  })

  it.each([
    [0, '0'],
    [-0, '0'],
    [Infinity, 'Infinity'],
    [15, '15'],
    ['12', '12'],
    [undefined, ''],
  ])('plain value %s shows %s', (value, text) => {
    expect(plainText(value)).toBe(text)
  })
})

describe('debtRows', () => {
  const bill = {
    id: 4,
    name: 'Visa',
    type: 'Credit Card',
    total: 1050,
    interest: 12,
    monthlyMin: 50,
    monthlyActual: 100,
    dueDay: 3,
  }

  it('adds the computed columns without touching the record', () => {
    const [row] = debtRows([bill], true)
    expect(row).toMatchObject({ ...bill, paymentsLeft: 10 })
    expect(row.postPayment).toBeCloseTo(959.5, 10)
    expect(rowRecord(row)).toEqual(bill)
    expect(Object.keys(bill)).not.toContain('postPayment')
  })

  it('changes Payments Left but never Post Payment with the chosen payment', () => {
    const [actual] = debtRows([bill], true)
    const [minimum] = debtRows([bill], false)
    expect(minimum.postPayment).toBe(actual.postPayment)
    // 1050 - 50 = 1000, plus 1% = 1010, over 50 a month
    expect(minimum.paymentsLeft).toBe(21)
    expect(actual.paymentsLeft).toBe(10)
  })
})

// Rates follow the money format's locale; en-US writes them as it always did.
describe('rates in the money format\'s locale', () => {
  afterEach(() => setMoneySetting(defaultMoneySetting))
  it.each([
    ['USD', 'en-US', 29.99, '29.99%'],
    ['USD', 'en-US', 1234.5, '1234.5%'],
    ['USD', 'en-US', 1e-7, '1e-7%'],
    ['EUR', 'de-DE', 29.99, '29,99\u00a0%'],
    ['EUR', 'de-DE', 5, '5\u00a0%'],
    ['EUR', 'de-DE', 0, '0'],
    ['EUR', 'fr-FR', 19.5, '19,5\u00a0%'],
    ['GBP', 'en-GB', 19.5, '19.5%'],
    ['CHF', 'de-CH', 19.5, '19.5%'],
  ])('%s in %s: %d shows %s', (currency, locale, rate, text) => {
    setMoneySetting({ currency, locale })
    expect(rateText(rate)).toBe(text)
  })
})

// What the Payoff Plan on the page makes of each debt, beside the figure without interest.
describe('Payments Left descriptions', () => {
  const answer = {
    start: '2027-01',
    debts: [
      { id: 1, name: 'Student Loan', payoffMonth: 124 },
      { id: 2, name: 'Old Card', payoffMonth: 0 },
      { id: 3, name: 'Payday', payoffMonth: null },
      { id: 4, name: 'Phone', payoffMonth: 1 },
    ],
    leftOut: [{ id: 5, name: 'Mortgage' }],
    skipped: [{ id: 6, name: 'Broken', text: 'the total is not a number' }],
  }

  it('says when the plan pays each debt off, that it never does, or that it leaves it out', () => {
    expect([...paymentsLeftTexts(answer)]).toEqual([
      [1, 'Without interest. The Payoff Plan pays Student Loan off in 124 payments (April 2037).'],
      [2, 'Without interest. The Payoff Plan has Old Card paid off already.'],
      [3, 'Without interest. The Payoff Plan never pays it off.'],
      [4, 'Without interest. The Payoff Plan pays Phone off in 1 payment (January 2027).'],
      [5, 'Without interest. The Payoff Plan leaves Mortgage out.'],
      [6, 'Without interest. The Payoff Plan leaves Broken out: the total is not a number.'],
    ])
  })

  it('says nothing while there is no plan', () => {
    expect(paymentsLeftTexts(null).size).toBe(0)
  })
})
