import { describe, expect, it } from 'vitest'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'
import { paymentsCsv, recordedOwed } from '../src/helpers/payments'

const payment = (id, debtId, paidOn, amount, before, after) =>
  ({ id, debtId, paidOn, amount, balanceBefore: before, balanceAfter: after, createdAt: `${paidOn}T10:00:00Z` })

describe('paymentsCsv', () => {
  it('writes one row per payment, oldest first, with the debt names quoted where needed', () => {
    const payments = [payment(3, 2, '2027-03-01', '50.00', '550.00', '500.00'),
      payment(2, 1, '2027-02-10', '1200.50', '5000.00', '3799.50'),
      payment(1, 9, '2027-01-05', '10.00', '20.00', '10.00')]
    const bills = [{ id: 1, name: 'Card, "Gold"' }, { id: 2, name: 'Car' }]
    expect(paymentsCsv(payments, bills)).toBe(
      'Date,Debt,Amount,Balance before,Balance after,Recorded\r\n' +
      '2027-01-05,,10.00,20.00,10.00,2027-01-05T10:00:00Z\r\n' +
      '2027-02-10,"Card, ""Gold""",1200.50,5000.00,3799.50,2027-02-10T10:00:00Z\r\n' +
      '2027-03-01,Car,50.00,550.00,500.00,2027-03-01T10:00:00Z\r\n')
  })

  it('is the header alone without payments', () => {
    expect(paymentsCsv([], [])).toBe('Date,Debt,Amount,Balance before,Balance after,Recorded\r\n')
  })

  // The amounts stay plain decimals for spreadsheets; the header names a currency other than
  // US dollars, in any number format.
  it('names the currency in the header of the amounts', () => {
    try {
      setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
      expect(paymentsCsv([payment(1, 1, '2027-01-05', '1200.50', '5000.00', '3799.50')], [{ id: 1, name: 'Car' }])).toBe(
        'Date,Debt,Amount (EUR),Balance before (EUR),Balance after (EUR),Recorded\r\n' +
        '2027-01-05,Car,1200.50,5000.00,3799.50,2027-01-05T10:00:00Z\r\n')
      setMoneySetting({ currency: 'USD', locale: 'es-US' })
      expect(paymentsCsv([], [])).toBe('Date,Debt,Amount,Balance before,Balance after,Recorded\r\n')
    } finally {
      setMoneySetting(defaultMoneySetting)
    }
  })
})

describe('recordedOwed', () => {
  it('puts each recorded month on the plan month of the same date and leaves the others empty', () => {
    const schedule = [{ date: '2027-03' }, { date: '2027-04' }, { date: '2027-05' }]
    const progress = [{ month: '2027-01', owed: '900.00' }, { month: '2027-03', owed: '800.00' },
      { month: '2027-05', owed: '700.00' }]
    expect(recordedOwed(schedule, progress)).toEqual(['800.00', null, '700.00'])
    expect(recordedOwed(schedule, null)).toEqual([null, null, null])
  })
})
