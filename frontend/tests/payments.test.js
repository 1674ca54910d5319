import { describe, expect, it } from 'vitest'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'
import { paymentsCsv, recordedOwed } from '../src/helpers/payments'

const entry = (id, debtId, paidOn, kind, amount, interest, principal, before, after, note = '') =>
  ({ id, debtId, kind, paidOn, amount, interest, principal, balanceBefore: before, balanceAfter: after, note,
    createdAt: `${paidOn}T10:00:00Z` })

const HEADER = 'Date,Debt,Kind,Amount,Interest,Principal,Balance before,Balance after,Note,Recorded\r\n'

describe('paymentsCsv', () => {
  it('writes one row per entry, oldest first, with the debt names and notes quoted where needed', () => {
    const entries = [entry(4, 2, '2027-03-20', 'statement', '-12.40', '3.10', null, '500.00', '490.70'),
      entry(3, 2, '2027-03-01', 'payment', '50.00', '2.75', '47.25', '547.25', '500.00'),
      entry(2, 1, '2027-02-10', 'charge', '1200.50', '0.00', null, '5000.00', '6200.50', 'tyres, "winter"'),
      // An entry from before kinds: a payment without interest.
      { id: 1, debtId: 9, paidOn: '2027-01-05', amount: '10.00', balanceBefore: '20.00', balanceAfter: '10.00',
        createdAt: '2027-01-05T10:00:00Z' }]
    const bills = [{ id: 1, name: 'Card, "Gold"' }, { id: 2, name: 'Car' }]
    expect(paymentsCsv(entries, bills)).toBe(HEADER +
      '2027-01-05,,payment,10.00,0.00,,20.00,10.00,,2027-01-05T10:00:00Z\r\n' +
      '2027-02-10,"Card, ""Gold""",charge,1200.50,0.00,,5000.00,6200.50,"tyres, ""winter""",2027-02-10T10:00:00Z\r\n' +
      '2027-03-01,Car,payment,50.00,2.75,47.25,547.25,500.00,,2027-03-01T10:00:00Z\r\n' +
      '2027-03-20,Car,statement,-12.40,3.10,,500.00,490.70,,2027-03-20T10:00:00Z\r\n')
  })

  it('writes the lender\'s interest from an imported statement as "Interest"', () => {
    expect(paymentsCsv([entry(2, 1, '2026-12-31', 'interest', '18.20', '0.00', null, '1505.27', '1523.47', 'INTEREST CHARGE')],
      [{ id: 1, name: 'Visa' }])).toBe(HEADER +
      '2026-12-31,Visa,Interest,18.20,0.00,,1505.27,1523.47,INTEREST CHARGE,2026-12-31T10:00:00Z\r\n')
  })

  it('is the header alone without entries', () => {
    expect(paymentsCsv([], [])).toBe(HEADER)
  })

  // The amounts stay plain decimals for spreadsheets; the header names a currency other than
  // US dollars, in any number format.
  it('names the currency in the header of the amounts', () => {
    try {
      setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
      expect(paymentsCsv([entry(1, 1, '2027-01-05', 'payment', '1200.50', '3.10', '1197.40', '4997.40', '3799.50')],
        [{ id: 1, name: 'Car' }])).toBe('Date,Debt,Kind,Amount (EUR),Interest (EUR),Principal (EUR),' +
        'Balance before (EUR),Balance after (EUR),Note,Recorded\r\n' +
        '2027-01-05,Car,payment,1200.50,3.10,1197.40,4997.40,3799.50,,2027-01-05T10:00:00Z\r\n')
      setMoneySetting({ currency: 'USD', locale: 'es-US' })
      expect(paymentsCsv([], [])).toBe(HEADER)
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
