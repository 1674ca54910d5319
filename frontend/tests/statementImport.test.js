import { describe, expect, it } from 'vitest'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'
import { groupedLedgerRows, importGroupText, kindTitle } from '../src/helpers/ledger'
import {
  accountText, afterText, base64OfDataUrl, choicesToSend, chosenAccount, columnItems, csvMissingText, importButtonText,
  importedText, lineDescription, startOfferDetail, statementBalanceText, statusText,
} from '../src/helpers/statementImport'

describe('what the import dialog says', () => {
  it.each([
    [0, 'Import 0 entries'],
    [1, 'Import 1 entry'],
    [6, 'Import 6 entries'],
    [2000, 'Import 2000 entries'],
  ])('names the entries of %s new lines on its button', (count, text) => {
    expect(importButtonText(count)).toBe(text)
  })

  it.each([
    ['imported', '2026-11-30', '2026-12-31', 'Already imported'],
    ['counted', '2026-11-30', '2026-12-31', 'Counted in the balance of 30 November'],
    // The year is named when the statement is of another year than the balance date.
    ['counted', '2026-12-30', '2027-01-31', 'Counted in the balance of 30 December 2026'],
    ['zero', '2026-11-30', '2026-12-31', 'Zero, not posted'],
    ['new', '2026-11-30', '2026-12-31', ''],
    [undefined, '2026-11-30', '2026-12-31', ''],
  ])('marks a line %s (balance date %s)', (status, balanceDate, near, text) => {
    expect(statusText(status, balanceDate, near)).toBe(text)
  })

  it('gives the statement\'s balance and what the ledger says after, and nothing without them', () => {
    expect(statementBalanceText({ balance: '1523.47', on: '2026-12-31' })).toBe('Statement balance $1,523.47 on 31 December 2026')
    expect(statementBalanceText(null)).toBe('')
    expect(afterText({ balance: '1523.47', on: '2026-12-31' }, 6)).toBe('After the import the ledger says $1,523.47 owed on 31 December 2026.')
    expect(afterText({ balance: '1200.00', on: '2026-11-30' }, 0)).toBe('The ledger says $1,200.00 owed on 30 November 2026.')
    expect(afterText(null, 3)).toBe('')
  })

  it.each([
    ['as the statement says', { imported: 6, balance: '1523.47', on: '2026-12-31', statement: { balance: '1523.47', on: '2026-12-31' }, difference: '0.00' },
      'Imported 6 entries into Visa; balance $1,523.47 on 31 December 2026, as the statement says.'],
    ['one entry, a file without a closing balance', { imported: 1, balance: '45.00', on: '2026-12-02', statement: null, difference: null },
      'Imported 1 entry into Visa; balance $45.00 on 2 December 2026.'],
    ['the statement above the lines', { imported: 2, balance: '1523.47', on: '2026-12-31', statement: { balance: '1523.47', on: '2026-12-31' }, difference: '23.47' },
      'Imported 2 entries into Visa; balance $1,523.47 on 31 December 2026, as the statement says: that is $23.47 more ' +
      'than its lines add up to, counted as other changes.'],
    ['the statement below the lines', { imported: 2, balance: '100.00', on: '2026-12-31', statement: { balance: '100.00', on: '2026-12-31' }, difference: '-0.50' },
      'Imported 2 entries into Visa; balance $100.00 on 31 December 2026, as the statement says: that is $0.50 less ' +
      'than its lines add up to, counted as other changes.'],
    ['a ledger started from the file', { imported: 3, balance: '900.00', on: '2026-12-31', statement: { balance: '900.00', on: '2026-12-31' }, difference: '0.00', started: true },
      'Imported 3 entries into Visa; balance $900.00 on 31 December 2026, as the statement says. Visa\'s ledger now ' +
      'starts from this statement; the balance typed by hand is superseded.'],
  ])('says what an import did: %s', (_, answer, text) => {
    expect(importedText('Visa', answer)).toBe(text)
  })

  it('says what starting the ledger from the file does to the balance typed by hand', () => {
    expect(startOfferDetail({ balanceDate: '2026-11-30', balance: '1200.00' }, 1000)).toBe('Its balance becomes ' +
      '$1,200.00 on 30 November 2026, the balance the file implies, and every line is posted; the $1,000.00 typed by ' +
      'hand is superseded.')
    expect(startOfferDetail({ balanceDate: '2026-11-30', balance: '1200.00' }, null)).toMatch(/; the balance typed by hand is superseded\.$/)
  })

  it('writes the amounts in the chosen money format', () => {
    try {
      setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
      expect(statementBalanceText({ balance: '1523.47', on: '2026-12-31' })).toBe('Statement balance 1.523,47\u00a0€ on 31 December 2026')
    } finally {
      setMoneySetting(defaultMoneySetting)
    }
  })

  it.each([
    [{ type: 'card', lastFour: '4444' }, 'Card ending 4444'],
    [{ type: 'credit line', lastFour: '0042' }, 'Credit line ending 0042'],
    [{ type: 'loan', lastFour: '9' }, 'Loan ending 9'],
    [{ type: '', lastFour: '' }, 'Account without a number'],
  ])('names the account %o', (account, text) => {
    expect(accountText(account)).toBe(text)
  })

  it('takes the lines of the chosen account, else of the first, else none', () => {
    const accounts = [{ id: 'A1', lines: [] }, { id: 'B2', lines: [] }]
    expect(chosenAccount({ accounts, chosen: { account: 'B2' } })).toBe(accounts[1])
    expect(chosenAccount({ accounts, chosen: { account: 'gone' } })).toBe(accounts[0])
    expect(chosenAccount({ accounts })).toBe(accounts[0])
    expect(chosenAccount({ accounts: [] })).toBe(null)
    expect(chosenAccount(null)).toBe(null)
  })

  it.each([
    [{ name: 'CAFÉ MÜNCHEN', memo: '' }, 'CAFÉ MÜNCHEN'],
    [{ name: 'AMAZON', memo: 'order 1234' }, 'AMAZON (order 1234)'],
    [{ name: 'FEE', memo: 'FEE' }, 'FEE'],
    [{ name: '', memo: 'only a memo' }, 'only a memo'],
  ])('describes a line by its name and memo: %o', (line, text) => {
    expect(lineDescription(line)).toBe(text)
  })
})

describe('the CSV columns and the choices sent', () => {
  it('offers every header cell by its index, and none', () => {
    expect(columnItems(['Date', '', 'Amount'])).toEqual([{ title: 'None', value: -1 }, { title: 'Date', value: 0 },
      { title: 'Column 2', value: 1 }, { title: 'Amount', value: 2 }])
  })

  it.each([
    [{ date: 0, amount: 2 }, ''],
    [{ date: 0, amount: -1, debit: 3, credit: -1 }, ''],
    [{ date: -1, amount: 2 }, 'Choose the column of the date.'],
    [{ date: 0, amount: -1, debit: -1, credit: -1 }, 'Choose the column of the amount.'],
    [{ date: -1, amount: -1, debit: -1, credit: -1 }, 'Choose the column of the date and of the amount.'],
    [null, ''],
  ])('asks for what the columns %o cannot give', (columns, text) => {
    expect(csvMissingText(columns)).toBe(text)
  })

  it('sends what the user picked over what the reading applied, and leaves out what neither has', () => {
    expect(choicesToSend({})).toEqual({})
    expect(choicesToSend({ reversed: true })).toEqual({ reversed: true })
    const applied = { account: 'A1', dateOrder: null, columns: undefined, reversed: false }
    expect(choicesToSend({ reversed: true, start: true }, applied)).toEqual({ account: 'A1', reversed: true, start: true })
    expect(choicesToSend({ dateOrder: 'day/month' }, { dateOrder: 'month/day' })).toEqual({ dateOrder: 'day/month' })
  })

  it('takes the base64 from the data URL of a file, empty or not', () => {
    expect(base64OfDataUrl('data:application/octet-stream;base64,T0ZYSEVBREVS')).toBe('T0ZYSEVBREVS')
    expect(base64OfDataUrl('data:')).toBe('')
    expect(base64OfDataUrl('data:text/csv;base64,')).toBe('')
  })
})

describe('the ledger\'s imports', () => {
  const entry = (id, kind, importOf = null) => ({ id, kind, import: importOf })
  const december = { id: 12, on: '2026-12-31', entries: 3 }
  const november = { id: 9, on: '2026-11-30', entries: 1 }

  it('heads each run of an import\'s entries, newest first, and leaves other entries alone', () => {
    const rows = groupedLedgerRows([entry(20, 'payment'), entry(19, 'statement', december), entry(18, 'interest', december),
      entry(17, 'charge', december), entry(10, 'charge', november), entry(5, 'payment')])
    expect(rows.map((row) => row.heading ?? row.entry.id)).toEqual([20, 'Statement of 31 December 2026, 3 entries', 19,
      18, 17, 'Statement of 30 November 2026, 1 entry', 10, 5])
    expect(new Set(rows.map((row) => row.key)).size).toBe(rows.length)
  })

  it('heads an import again where an entry of its own comes between its lines', () => {
    const rows = groupedLedgerRows([entry(19, 'charge', december), entry(4, 'payment'), entry(18, 'charge', december)])
    expect(rows.map((row) => row.heading ?? row.entry.id)).toEqual(['Statement of 31 December 2026, 3 entries', 19, 4,
      'Statement of 31 December 2026, 3 entries', 18])
  })

  it('names the kinds, the lender\'s interest among them', () => {
    expect(['payment', 'charge', 'statement', 'correction', 'interest'].map(kindTitle))
      .toEqual(['Payment', 'Charge', 'Statement', 'Correction', 'Interest'])
    expect(importGroupText({ on: '2027-01-04', entries: 2 })).toBe('Statement of 4 January 2027, 2 entries')
  })
})
