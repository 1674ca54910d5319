import { describe, expect, it } from 'vitest'
import { dayText, effectText, entryOf, interestLabel, kindTitle } from '../src/helpers/ledger'

const estimate = { from: '2027-01-15', days: 31, balance: '13400.00', rate: '6.4', interest: '72.84' }

describe('interestLabel', () => {
  it('names the balance date and the days, with the year only when it is another', () => {
    expect(interestLabel(estimate, '2027-02-15')).toBe('Interest since 15 January (31 days)')
    expect(interestLabel({ ...estimate, from: '2026-12-20', days: 1 }, '2026-12-21')).toBe('Interest since 20 December (1 day)')
    expect(interestLabel({ ...estimate, from: '2026-12-20', days: 12 }, '2027-01-01'))
      .toBe('Interest since 20 December 2026 (12 days)')
    expect(interestLabel({ ...estimate, from: null, days: 0 }, '2027-01-01')).toBe('Interest (none before the first entry)')
    expect(interestLabel(null, '2027-01-01')).toBe('Interest')
    expect(dayText('2028-02-29')).toBe('29 February')
  })
})

describe('effectText', () => {
  it('says what each kind does to the balance, to the cent', () => {
    const cases = [
      ['payment', { amount: '310.00', interest: '72.84' }, '$237.16 off the balance; $13,162.84 owed after it'],
      ['payment', { amount: '310', interest: '0' }, '$310.00 off the balance; $13,090.00 owed after it'],
      ['payment', { amount: '50', interest: '72.84' }, '$22.84 added to the balance; $13,422.84 owed after it'],
      ['payment', { amount: '0.1', interest: '0.2' }, '$0.10 added to the balance; $13,400.10 owed after it'],
      ['charge', { amount: '45.10' }, '$45.10 added and $72.84 of interest; $13,517.94 owed after it'],
      ['statement', { balance: '13182.40' }, '$72.84 of interest and -$290.44 of other changes; $13,182.40 owed after it'],
      ['statement', { balance: '13500' }, '$72.84 of interest and $27.16 of other changes; $13,500.00 owed after it'],
      // A field that is not a number yet says nothing.
      ['payment', { amount: 'abc', interest: '1' }, ''],
      ['payment', { amount: '5', interest: '' }, ''],
      ['statement', { balance: '' }, ''],
    ]
    for (const [kind, fields, text] of cases) expect(effectText(kind, estimate, fields), `${kind} ${JSON.stringify(fields)}`).toBe(text)
    expect(effectText('charge', { ...estimate, interest: '0.00' }, { amount: '5' })).toBe('$5.00 added; $13,405.00 owed after it')
    expect(effectText('payment', null, { amount: '5', interest: '1' })).toBe('')
  })
})

describe('entryOf', () => {
  it('sends each kind with its own fields', () => {
    const form = { debtId: 3, on: '2027-02-15', amount: '310', interest: '72.84', note: '' }
    expect(entryOf({ ...form, kind: 'payment' }))
      .toEqual({ kind: 'payment', debtId: 3, on: '2027-02-15', amount: '310', interest: '72.84' })
    expect(entryOf({ ...form, kind: 'charge', note: 'groceries' }))
      .toEqual({ kind: 'charge', debtId: 3, on: '2027-02-15', amount: '310', note: 'groceries' })
    expect(entryOf({ ...form, kind: 'statement' })).toEqual({ kind: 'statement', debtId: 3, on: '2027-02-15', balance: '310' })
    expect(['payment', 'charge', 'statement', 'correction', 'other'].map(kindTitle))
      .toEqual(['Payment', 'Charge', 'Statement', 'Correction', 'other'])
  })
})

describe('moveBalanceText', () => {
  it('offers the balance on the day asked for', async () => {
    const { moveBalanceText } = await import('../src/helpers/ledger')
    expect(moveBalanceText({ balance: '4000.00', on: '2026-12-28' })).toBe('Count $4,000.00 as the balance on 28 December')
  })
})
