import { describe, expect, it } from 'vitest'
import {
  PAID_OFF,
  debtRows,
  paymentText,
  plainText,
  rateText,
  rowRecord,
  totalText,
} from '../src/helpers/debtTable.js'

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
