import { afterEach, describe, expect, it } from 'vitest'
import { DOMWrapper, flushPromises, mount } from '@vue/test-utils'
import DebtsTable from '../src/components/DebtsTable.vue'
import { makeVuetify } from '../src/plugins/vuetify'

// The dialogs' code is fetched when they first open; imported beforehand, as the program has it in memory.
await Promise.all([import('../src/components/DebtFormDialog.vue'), import('../src/components/ImportStatementDialog.vue'),
  import('../src/components/LedgerDialog.vue')])

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}

let wrapper
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
  delete globalThis.backend
})

const visa = { id: 7, name: 'Visa', type: 'Credit Card', total: 1000, interest: 19.99, monthlyMin: 35, monthlyActual: 100, dueDay: 12 }
const page = () => new DOMWrapper(document.body)
const dialog = () => page().find('.import-statement')

const line = (date, amount, name, kind, status = 'new', memo = '') =>
  ({ date, amount, type: '', name, memo, kind, origin: `${date}|${amount}|${name}|1`, status, entryKind: 'charge' })

const cardAnswer = (extra = {}) => ({
  format: 'OFX 1', dateOrder: null, dateOrderAmbiguous: false, csv: null,
  accounts: [{ id: '4111222233334444', lastFour: '4444', type: 'card', closingBalance: '-1523.47', closingDate: '2026-12-31',
    lines: [line('2026-12-20', '-45.00', 'CAFÉ MÜNCHEN', 'Purchase'), line('2026-12-31', '-18.20', 'INTEREST CHARGE', 'Interest'),
      line('2026-12-05', '-30.00', 'GROCER', 'Purchase', 'imported'), line('2026-11-28', '-12.00', 'BOOKS', 'Purchase', 'counted')] }],
  remembered: {}, chosen: { account: '4111222233334444', dateOrder: null, reversed: false, columns: null },
  balanceDate: '2026-11-30', newCount: 2, after: { balance: '1523.47', on: '2026-12-31' },
  statement: { balance: '1523.47', on: '2026-12-31' }, difference: '0.00', startOffer: null, ...extra,
})

// A table whose bridge answers Read with `read(choices)` and Import with `imported`; the calls
// are kept in `calls`.
async function openImport({ read, imported, fileName = 'visa.ofx', history = [] }) {
  const calls = []
  globalThis.backend = { ledger: {
    Payments: { History: async () => JSON.stringify(history) , Estimate: async () => JSON.stringify({ from: '2026-11-30', days: 0, balance: '1000.00', interest: '0.00' }) },
    Statements: {
      Read: async (id, name, content, choices) => {
        calls.push(['Read', id, name, content, JSON.parse(choices)])
        return JSON.stringify(read(JSON.parse(choices)))
      },
      Import: async (id, name, content, choices) => {
        calls.push(['Import', id, name, content, JSON.parse(choices)])
        if (typeof imported === 'string') throw imported
        return JSON.stringify(imported)
      },
    },
  } }
  wrapper = mount(DebtsTable, { props: { bills: [visa], useActual: true }, global: { plugins: [makeVuetify()] }, attachTo: document.body })
  await wrapper.find('.v-checkbox input').setValue(false)
  await wrapper.find('tbody .mdi-pencil').trigger('click')
  // The Edit dialog's first field takes the focus on a timer of its own.
  await settle()
  // The user presses Import statement, then picks the file in the browser's own chooser.
  page().find('.ledger-import').element.focus()
  await page().find('.ledger-import').trigger('click')
  const input = page().find('.ledger-import-file')
  expect(input.attributes('accept')).toBe('.ofx,.qfx,.qif,.csv')
  const file = new File(['OFXHEADER:100'], fileName, { type: 'application/octet-stream' })
  Object.defineProperty(input.element, 'files', { value: [file], configurable: true })
  await input.trigger('change')
  await settle()
  return calls
}

// FileReader answers on a timer of its own.
async function settle() {
  for (let round = 0; round < 5; round++) {
    await new Promise((resolve) => setTimeout(resolve, 5))
    await flushPromises()
  }
}

const cells = () => dialog().findAll('.import-line').map((row) => row.findAll('td').map((cell) => cell.text()))
const importButton = () => dialog().find('.import-confirm')

describe('the Import statement dialog', () => {
  it('shows the file before anything is written, imports its new lines and says what the ledger says', async () => {
    const calls = await openImport({ read: () => cardAnswer(), imported: { imported: 2, importId: 12,
      debt: { ...visa, total: '1523.47' }, balance: '1523.47', on: '2026-12-31', statement: { balance: '1523.47', on: '2026-12-31' },
      difference: '0.00', started: false } })
    expect(calls).toEqual([['Read', 7, 'visa.ofx', btoa('OFXHEADER:100'), {}]])
    expect(dialog().find('h2').text()).toBe('Import a statement into Visa')
    expect(dialog().find('.import-account').text()).toBe('Card ending 4444')
    expect(cells()).toEqual([
      ['20 December 2026', 'CAFÉ MÜNCHEN', 'Purchase', '-$45.00', ''],
      ['31 December 2026', 'INTEREST CHARGE', 'Interest', '-$18.20', ''],
      ['5 December 2026', 'GROCER', 'Purchase', '-$30.00', 'Already imported'],
      ['28 November 2026', 'BOOKS', 'Purchase', '-$12.00', 'Counted in the balance of 30 November'],
    ])
    expect(dialog().find('.import-statement-balance').text()).toBe('Statement balance $1,523.47 on 31 December 2026')
    expect(dialog().find('.import-after').text()).toBe('After the import the ledger says $1,523.47 owed on 31 December 2026.')
    expect(dialog().find('.import-summary').text()).toBe('4 lines: 2 new, 1 already imported, 1 counted in the balance')
    expect(importButton().text()).toBe('Import 2 entries')
    expect(importButton().attributes('disabled')).toBeUndefined()
    // Neither CSV columns nor a date order to ask for an OFX file.
    expect(dialog().find('.import-columns').exists()).toBe(false)
    expect(dialog().find('.import-date-order').exists()).toBe(false)

    await importButton().trigger('click')
    await settle()
    // What is posted is what was shown: the account the reading applied goes with the import.
    expect(calls[1]).toEqual(['Import', 7, 'visa.ofx', btoa('OFXHEADER:100'), { account: '4111222233334444', reversed: false }])
    expect(dialog().find('.import-result').text())
      .toBe('Imported 2 entries into Visa; balance $1,523.47 on 31 December 2026, as the statement says.')
    expect(dialog().find('.import-confirm').exists()).toBe(false)
    expect(dialog().find('.import-cancel').text()).toBe('Close')
    // The Edit dialog shows the stored balance, and the list is reloaded.
    expect(wrapper.emitted('ledgerChanged')).toHaveLength(1)
    const total = page().findAll('.debt-form .v-input').find((el) => el.find('label').text() === 'Total Amount')
    expect(total.find('input').element.value).toBe('1523.47')
  })

  it('shows a refused file\'s text and offers no import; a refused import keeps the dialog with its text', async () => {
    await openImport({ read: () => { throw 'This file is not an OFX statement: no transaction list was found.' } })
    expect(dialog().find('.import-refusal').text()).toBe('This file is not an OFX statement: no transaction list was found.')
    expect(dialog().find('.import-refusal').attributes('role')).toBe('alert')
    expect(importButton().attributes('disabled')).toBeDefined()
    expect(dialog().findAll('.import-line')).toHaveLength(0)
    wrapper.unmount()
    document.body.innerHTML = ''

    const calls = await openImport({ read: () => cardAnswer(), imported: 'A line of the file is dated 5 January 2027, after today.' })
    await importButton().trigger('click')
    await settle()
    expect(calls.map(([call]) => call)).toEqual(['Read', 'Import'])
    expect(dialog().find('.import-refusal').text()).toBe('A line of the file is dated 5 January 2027, after today.')
    expect(dialog().find('.import-result').exists()).toBe(false)
    expect(wrapper.emitted('ledgerChanged')).toBeUndefined()
  })

  it('disables the import when nothing is new', async () => {
    const answer = cardAnswer({ newCount: 0, after: { balance: '1000.00', on: '2026-11-30' },
      refused: 'Nothing in this statement is new to Visa.' })
    answer.accounts[0].lines = answer.accounts[0].lines.map((one) => ({ ...one, status: 'imported' }))
    await openImport({ read: () => answer })
    expect(importButton().text()).toBe('Import 0 entries')
    expect(importButton().attributes('disabled')).toBeDefined()
    expect(dialog().find('.import-summary').text()).toBe('4 lines: 0 new, 4 already imported')
    expect(dialog().find('.import-refused').text()).toBe('Nothing in this statement is new to Visa.')
  })

  it('disables the import that would be refused, saying why, though lines are new', async () => {
    await openImport({ read: () => cardAnswer({ refused: 'The line of 2027-03-20 (Later) is dated after today, so nothing in ' +
      'this statement can be imported.' }) })
    expect(importButton().text()).toBe('Import 2 entries')
    expect(importButton().attributes('disabled')).toBeDefined()
    expect(dialog().find('.import-refused').text()).toBe('The line of 2027-03-20 (Later) is dated after today, so nothing ' +
      'in this statement can be imported.')
  })

  it('reads the file again with the amounts reversed and with another account of the file', async () => {
    const accounts = [{ id: '1111', lastFour: '1111', type: 'card', closingBalance: null, closingDate: null, lines: [line('2026-12-01', '-5.00', 'ONE', 'Purchase')] },
      { id: '2222', lastFour: '2222', type: 'credit line', closingBalance: null, closingDate: null, lines: [line('2026-12-02', '-7.00', 'TWO', 'Purchase')] }]
    const calls = await openImport({ read: (choices) => cardAnswer({ accounts, statement: null, difference: null, newCount: 1,
      chosen: { account: choices.account ?? '1111', reversed: choices.reversed ?? false, dateOrder: null, columns: null } }) })
    expect(dialog().find('.import-account-choice').text()).toContain('Card ending 1111')
    expect(cells().map((row) => row[1])).toEqual(['ONE'])
    await dialog().find('.import-reversed input').setValue(true)
    await settle()
    expect(calls.at(-1)[4]).toEqual({ reversed: true })
    // The account list is the framework's select; its choice goes up as the account's id.
    wrapper.findComponent({ name: 'ImportStatementDialog' }).vm.$emit('choose', 'account', '2222')
    await settle()
    expect(calls.at(-1)[4]).toEqual({ reversed: true, account: '2222' })
    expect(cells().map((row) => row[1])).toEqual(['TWO'])
  })

  it('shows the CSV columns guessed, reads again with another, and asks the date order when the dates cannot tell', async () => {
    const csv = { header: ['Posted', 'Payee', 'Debit', 'Credit'], separator: ',', decimal: '.',
      columns: { date: 0, description: 1, memo: -1, type: -1, amount: -1, debit: 2, credit: 3 } }
    const calls = await openImport({ fileName: 'visa.csv', read: (choices) => cardAnswer({ format: 'CSV', csv, dateOrderAmbiguous: true,
      dateOrder: choices.dateOrder ?? 'month/day', statement: null, difference: null,
      chosen: { account: '', dateOrder: choices.dateOrder ?? 'month/day', reversed: false, columns: choices.columns ?? csv.columns } }) })
    const shown = (key) => dialog().find(`.import-column-${key} .v-select__selection-text`)
    expect(shown('date').text()).toBe('Posted')
    expect(shown('description').text()).toBe('Payee')
    expect(shown('memo').text()).toBe('None')
    expect(shown('debit').text()).toBe('Debit')
    expect(dialog().find('.import-columns legend').text()).toBe('Columns of the file')
    expect(dialog().find('.import-date-order').text()).toContain('which comes first?')

    const dialogVm = wrapper.findComponent({ name: 'ImportStatementDialog' }).vm
    dialogVm.$emit('chooseColumn', 'memo', 1)
    await settle()
    expect(calls.at(-1)[4]).toEqual({ columns: { ...csv.columns, memo: 1 } })
    const dayMonth = dialog().findAll('.import-date-order input').find((input) => input.element.value === 'day/month')
    await dayMonth.setValue(true)
    await settle()
    expect(calls.at(-1)[4]).toEqual({ columns: { ...csv.columns, memo: 1 }, dateOrder: 'day/month' })
  })

  it('keeps the choices on screen when the file cannot be read with one, and reads it again once it is taken back', async () => {
    const csv = { header: ['Posted', 'Payee', 'Amount'], separator: ',', decimal: '.',
      columns: { date: 0, description: 1, memo: -1, type: -1, amount: 2, debit: -1, credit: -1 } }
    const calls = await openImport({ fileName: 'visa.csv', read: (choices) => {
      if (choices.columns?.amount === 1) throw 'The amount "AMAZON" on line 2 is not an amount to the cent.'
      return cardAnswer({ format: 'CSV', csv, statement: null,
        chosen: { account: '', dateOrder: 'month/day', reversed: false, columns: choices.columns ?? csv.columns } })
    } })
    const dialogVm = wrapper.findComponent({ name: 'ImportStatementDialog' }).vm
    dialogVm.$emit('chooseColumn', 'amount', 1)
    await settle()
    expect(dialog().find('.import-refusal').text()).toBe('The amount "AMAZON" on line 2 is not an amount to the cent.')
    expect(dialog().find('.import-column-amount').exists()).toBe(true)
    expect(importButton().attributes('disabled')).toBeDefined()
    dialogVm.$emit('chooseColumn', 'amount', 2)
    await settle()
    expect(calls.at(-1)[4]).toEqual({ columns: csv.columns })
    expect(dialog().find('.import-refusal').exists()).toBe(false)
    expect(importButton().attributes('disabled')).toBeUndefined()
  })

  it('asks for the columns a CSV file could not be read without', async () => {
    const csv = { header: ['When', 'What', 'How much'], separator: ';', decimal: ',',
      columns: { date: -1, description: -1, memo: -1, type: -1, amount: -1, debit: -1, credit: -1 } }
    await openImport({ fileName: 'visa.csv', read: () => cardAnswer({ format: 'CSV', csv, statement: null, newCount: 0,
      accounts: [], chosen: { account: '', dateOrder: null, reversed: false, columns: csv.columns } }) })
    expect(dialog().find('.import-columns-missing').text()).toBe('Choose the column of the date and of the amount.')
    expect(importButton().attributes('disabled')).toBeDefined()
  })

  it('offers to start the ledger from the statement, saying the typed balance is superseded', async () => {
    const calls = await openImport({ read: (choices) => cardAnswer({ newCount: choices.start ? 4 : 2,
      startOffer: { balanceDate: '2026-11-27', balance: '1418.27' } }) })
    expect(dialog().find('.import-start-choice').text()).toBe("Start Visa's ledger from this statement")
    expect(dialog().find('.import-start-detail').text()).toBe('Its balance becomes $1,418.27 on 27 November 2026, the ' +
      'balance the file implies, and every line is posted; the $1,000.00 typed by hand is superseded.')
    await dialog().find('.import-start-choice input').setValue(true)
    await settle()
    expect(calls.at(-1)[4]).toEqual({ start: true })
    expect(importButton().text()).toBe('Import 4 entries')
  })

  it('pages a year of lines', async () => {
    const many = Array.from({ length: 120 }, (_, n) => line('2026-12-01', `-${n + 1}.00`, `SHOP ${n + 1}`, 'Purchase'))
    const answer = cardAnswer({ newCount: 120 })
    answer.accounts[0].lines = many
    await openImport({ read: () => answer })
    expect(cells()).toHaveLength(50)
    expect(cells()[0][1]).toBe('SHOP 1')
    await dialog().find('.import-pages .v-pagination__next button').trigger('click')
    await flushPromises()
    expect(cells()[0][1]).toBe('SHOP 51')
    expect(importButton().text()).toBe('Import 120 entries')
  })
})

describe('All entries', () => {
  it('lists the whole ledger newest first, an import\'s lines under its heading, paged', async () => {
    const december = { id: 12, on: '2026-12-31', entries: 2 }
    const history = [
      { id: 9, debtId: 7, kind: 'statement', paidOn: '2026-12-31', amount: '0.00', interest: '0.00', balanceAfter: '1523.47', note: '', import: december },
      { id: 8, debtId: 7, kind: 'interest', paidOn: '2026-12-31', amount: '18.20', interest: '0.00', balanceAfter: '1523.47', note: 'INTEREST CHARGE', import: december },
      { id: 7, debtId: 7, kind: 'charge', paidOn: '2026-12-20', amount: '45.00', interest: '0.00', balanceAfter: '1505.27', note: 'CAFÉ MÜNCHEN', import: december },
      ...Array.from({ length: 150 }, (_, n) => ({ id: 6 - n, debtId: 7, kind: 'payment', paidOn: '2026-11-01', amount: '1.00',
        interest: '0.10', balanceAfter: '1460.27', note: '', import: null })),
    ]
    await openImport({ read: () => cardAnswer(), history })
    page().find('.import-cancel').trigger('click')
    await flushPromises()
    expect(page().findAll('.debt-ledger .ledger-newest tbody tr')).toHaveLength(5)
    expect(page().find('.ledger-shown').text()).toBe('The newest 5 of 153 entries')
    await page().find('.ledger-all-open').trigger('click')
    await flushPromises()
    const all = page().find('.ledger-all')
    expect(all.find('.ledger-all-count').text()).toBe('153 entries')
    const rows = all.findAll('tbody tr')
    expect(rows[0].text()).toBe('Statement of 31 December 2026, 2 entries')
    expect(rows.slice(1, 4).map((row) => row.findAll('td').map((cell) => cell.text()))).toEqual([
      ['31 December 2026', 'Statement', '', '$0.00', '$0.00', '$1,523.47'],
      ['31 December 2026', 'Interest', 'INTEREST CHARGE', '$18.20', '$0.00', '$1,523.47'],
      ['20 December 2026', 'Charge', 'CAFÉ MÜNCHEN', '$45.00', '$0.00', '$1,505.27'],
    ])
    expect(all.findAll('.ledger-all-entry')).toHaveLength(100)
    await all.find('.ledger-all-pages .v-pagination__next button').trigger('click')
    await flushPromises()
    expect(page().findAll('.ledger-all .ledger-all-entry')).toHaveLength(53)
    expect(page().findAll('.ledger-all .ledger-all-import')).toHaveLength(0)
  })
})
