import { afterEach, describe, expect, it } from 'vitest'
import { DOMWrapper, flushPromises, mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import DebtsTable from '../src/components/DebtsTable.vue'
import { makeVuetify } from '../src/plugins/vuetify'

// The table fetches a dialog's code when the dialog first opens. The test runner's first
// import of a module takes longer than one flush (the program has the page files in memory),
// so the dialogs' modules are imported beforehand.
await Promise.all([import('../src/components/DebtFormDialog.vue'), import('../src/components/DeleteDialog.vue'),
  import('../src/components/EntryDialog.vue'), import('../src/components/LedgerDialog.vue'),
  import('../src/components/ImportStatementDialog.vue')])

// jsdom has no ResizeObserver; the select's menu only needs it to exist.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}

let wrapper
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

const visa = {
  id: 7,
  name: 'Visa',
  type: 'Credit Card',
  total: 1500,
  interest: 19.99,
  monthlyMin: 35,
  monthlyActual: 100,
  dueDay: 12,
}

async function mountTable(bills = [visa]) {
  wrapper = mount(DebtsTable, {
    props: { bills, useActual: true },
    global: { plugins: [makeVuetify()] },
    attachTo: document.body,
  })
  await wrapper.find('.v-checkbox input').setValue(false)
  return wrapper
}

const page = () => new DOMWrapper(document.body)
const formCard = () => page().find('.debt-form')
const deleteCard = () => page().find('.delete-confirm')
const isShown = (card) => card.exists() && card.isVisible()

// The input of the form field with this label.
function field(label) {
  const input = formCard()
    .findAll('.v-input')
    .find((el) => el.find('label').text() === label)
  return input.find('input')
}

function formValues() {
  const labels = ['Debt Name', 'Interest Rate', 'Total Amount', 'Monthly Minimum', 'Monthly Actual', 'Due Day']
  return Object.fromEntries(labels.map((label) => [label, field(label).element.value]))
}

const shownType = () => formCard().find('.v-select .v-select__selection').text()

async function press(card, caption) {
  await card.findAll('button').find((b) => b.text() === caption).trigger('click')
  await flushPromises()
}

async function openAdd(w) {
  await w.find('.add-debt').trigger('click')
  await flushPromises()
}

async function rowIcon(w, icon) {
  await w.find(`tbody .${icon}`).trigger('click')
  await flushPromises()
}

const defaults = {
  'Debt Name': '',
  'Interest Rate': '0',
  'Total Amount': '0',
  'Monthly Minimum': '0',
  'Monthly Actual': '0',
  'Due Day': '0',
}

describe('the add and edit dialog', () => {
  it('opens "New Bill" on the defaults, every time', async () => {
    const w = await mountTable()
    await openAdd(w)
    expect(formCard().find('.v-card-title').text()).toBe('New Bill')
    expect(formValues()).toEqual(defaults)
    expect(formCard().find('.v-select .v-select__selection').exists()).toBe(false)

    await field('Debt Name').setValue('Something')
    await press(formCard(), 'Cancel')
    expect(isShown(formCard())).toBe(false)
    await openAdd(w)
    expect(formValues()).toEqual(defaults)
  })

  it('sends a new debt without an id and closes at once', async () => {
    const w = await mountTable()
    await openAdd(w)
    await field('Debt Name').setValue('Car')
    await field('Total Amount').setValue('12000')
    await field('Interest Rate').setValue('4.5')
    await field('Due Day').setValue('15')
    await formCard().find('.v-select .v-field').trigger('mousedown')
    await flushPromises()
    await page().findAll('.v-list-item').find((item) => item.text() === 'Car Loan').trigger('click')
    await press(formCard(), 'Save')

    expect(w.emitted('updateDebt')).toBeUndefined()
    const [[sent]] = w.emitted('addDebt')
    expect(sent).toEqual({
      name: 'Car',
      type: 'Car Loan',
      interest: 4.5,
      total: 12000,
      monthlyMin: 0,
      monthlyActual: 0,
      dueDay: 15,
    })
    expect('id' in sent).toBe(false)
    expect(isShown(formCard())).toBe(false)
    expect(w.vm.form).not.toBe(sent)
  })

  it('offers the six debt types in order', async () => {
    const w = await mountTable()
    await openAdd(w)
    await formCard().find('.v-select .v-field').trigger('mousedown')
    await flushPromises()
    expect(page().findAll('.v-list-item').map((item) => item.text())).toEqual([
      'Credit Card', 'Student Loan', 'Car Loan', 'Mortgage', 'Personal Loan', 'Other',
    ])
  })

  it.each([
    ['12.5', 12.5],
    ['12abc', 12],
    ['abc', 'abc'],
    ['', ''],
    [' 7', 7],
    ['1e3', 1000],
    ['-20', -20],
  ])('keeps %j typed into a number field as %j', async (typed, held) => {
    const w = await mountTable()
    await openAdd(w)
    await field('Total Amount').setValue(typed)
    await field('Interest Rate').setValue(typed)
    await press(formCard(), 'Save')
    const [[sent]] = w.emitted('addDebt')
    expect(sent.total).toEqual(held)
    expect(sent.interest).toEqual(held)
  })

  it('raises the label and shows "$" of the two monthly fields at all times', async () => {
    const w = await mountTable()
    await openAdd(w)
    await field('Monthly Minimum').setValue('')
    await field('Total Amount').setValue('')
    const fieldOf = (label) => field(label).element.closest('.v-field')
    expect(fieldOf('Monthly Minimum').classList.contains('v-field--active')).toBe(true)
    expect(fieldOf('Monthly Actual').classList.contains('v-field--active')).toBe(true)
    expect(fieldOf('Total Amount').classList.contains('v-field--active')).toBe(false)
    expect(fieldOf('Total Amount').textContent).toContain('$')
    expect(fieldOf('Interest Rate').textContent).toContain('%')
  })

  it('opens "Edit Bill" on a row and sends the change with its id', async () => {
    const w = await mountTable()
    await rowIcon(w, 'mdi-pencil')
    expect(formCard().find('.v-card-title').text()).toBe('Edit Bill')
    expect(formValues()).toEqual({
      'Debt Name': 'Visa',
      'Interest Rate': '19.99',
      'Total Amount': '1500',
      'Monthly Minimum': '35',
      'Monthly Actual': '100',
      'Due Day': '12',
    })
    expect(shownType()).toBe('Credit Card')

    await field('Total Amount').setValue('1400')
    await press(formCard(), 'Save')
    expect(w.emitted('addDebt')).toBeUndefined()
    expect(w.emitted('updateDebt')).toEqual([[{ ...visa, total: 1400 }]])
    expect(w.vm.editedIndex).toBe(-1)
  })

  it('lists the edited debt\'s ledger, newest first, and none for a new debt', async () => {
    const history = [
      { id: 3, debtId: 7, kind: 'statement', paidOn: '2027-03-20', amount: '-12.40', interest: '3.10',
        balanceBefore: '1500.00', balanceAfter: '1490.70', note: '' },
      { id: 2, debtId: 7, kind: 'payment', paidOn: '2027-03-01', amount: '100.00', interest: '8.00',
        balanceBefore: '1592.00', balanceAfter: '1500.00', note: '' },
      { id: 1, debtId: 7, kind: 'charge', paidOn: '2027-02-01', amount: '1234.5', interest: '0.00',
        balanceBefore: '357.50', balanceAfter: '1592.00', note: 'tyres' },
    ]
    const asked = []
    globalThis.backend = { ledger: { Payments: { History: async (id) => { asked.push(id); return JSON.stringify(history) } } } }
    try {
      const w = await mountTable()
      await rowIcon(w, 'mdi-pencil')
      await flushPromises()
      expect(asked).toEqual([7])
      const section = formCard().find('.debt-ledger')
      expect(section.find('h3').text()).toBe('Ledger')
      // The Edit dialog's own list: the newest entries, in the narrow dialog's four columns.
      expect(section.findAll('tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()))).toEqual([
        ['20 March 2027', 'Statement', '-$12.40', '$1,490.70'],
        ['1 March 2027', 'Payment', '$100.00', '$1,500.00'],
        ['1 February 2027', 'Charge', '$1,234.50', '$1,592.00'],
      ])
      expect(section.findAll('button').map((button) => button.attributes('aria-label')))
        .toEqual(['Add charge to Visa', 'Match statement of Visa', 'Import statement into Visa',
          'Undo the latest entry of Visa', 'All entries of Visa'])
      // All entries: every column, the note among them.
      await press(section, 'All entries')
      expect(page().find('.ledger-all h2').text()).toBe('Ledger of Visa: all entries')
      expect(page().findAll('.ledger-all tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()))).toEqual([
        ['20 March 2027', 'Statement', '', '-$12.40', '$3.10', '$1,490.70'],
        ['1 March 2027', 'Payment', '', '$100.00', '$8.00', '$1,500.00'],
        ['1 February 2027', 'Charge', 'tyres', '$1,234.50', '$0.00', '$1,592.00'],
      ])
      await press(page().find('.ledger-all'), 'Close')
      await press(formCard(), 'Cancel')
      await w.find('.add-debt').trigger('click')
      await flushPromises()
      expect(formCard().find('.debt-ledger').exists()).toBe(false)
    } finally {
      delete globalThis.backend
    }
  })

  it('adds a charge from the Edit dialog, keeps a refusal in its own dialog, and undoes the latest entry', async () => {
    const stored = []
    let total = '1500.00'
    const ledger = {
      History: async () => JSON.stringify([...stored].reverse()),
      Estimate: async (id, on) => JSON.stringify({ from: '2027-01-01', days: 10, balance: total, rate: '12', interest: '4.93' }),
      Post: async (text) => {
        const entry = JSON.parse(text)
        if (Number(entry.amount) > 1000) throw 'The balance of Visa would be more than $100,000,000,000.00.'
        total = (Number(total) + 4.93 + Number(entry.amount)).toFixed(2)
        stored.push({ id: stored.length + 1, debtId: 7, kind: entry.kind, paidOn: entry.on, amount: Number(entry.amount).toFixed(2),
          interest: '4.93', balanceBefore: '1500.00', balanceAfter: total, note: entry.note ?? '' })
        return JSON.stringify({ ...visa, total, interest: '12', monthlyMin: '35', monthlyActual: '100' })
      },
      Undo: async () => {
        if (stored.length === 0) throw 'There is no entry of Visa to undo.'
        stored.pop()
        total = '1500.00'
        return JSON.stringify({ ...visa, total, interest: '12', monthlyMin: '35', monthlyActual: '100' })
      },
    }
    globalThis.backend = { ledger: { Payments: ledger } }
    try {
      const w = await mountTable()
      await rowIcon(w, 'mdi-pencil')
      await flushPromises()
      await press(formCard(), 'Add charge')
      await flushPromises()
      const charge = () => page().find('.charge-form')
      expect(charge().find('h2').text()).toBe('Add charge: Visa')
      expect(charge().find('.entry-effect').text()).toBe('')
      await charge().find('.charge-amount input').setValue('5000')
      await charge().find('.charge-note input').setValue('new sofa')
      await press(charge(), 'Save')
      expect(charge().find('.charge-refusal').text()).toBe('The balance of Visa would be more than $100,000,000,000.00.')
      expect(w.emitted('ledgerChanged')).toBeUndefined()
      await charge().find('.charge-amount input').setValue('45.10')
      expect(charge().find('.entry-effect').text()).toBe('$45.10 added and $4.93 of interest; $1,550.03 owed after it')
      await press(charge(), 'Save')
      expect(w.emitted('ledgerChanged')).toHaveLength(1)
      // The form shows the stored total, so saving it keeps the charge.
      expect(field('Total Amount').element.value).toBe('1550.03')
      expect(formCard().findAll('.debt-ledger tbody tr').map((row) => row.find('td:nth-child(2)').text())).toEqual(['Charge'])
      await press(formCard(), 'All entries')
      expect(page().find('.ledger-all .ledger-all-note').text()).toBe('new sofa')
      await press(page().find('.ledger-all'), 'Close')
      await press(formCard(), 'Undo')
      expect(w.emitted('ledgerChanged')).toHaveLength(2)
      expect(field('Total Amount').element.value).toBe('1500')
      expect(formCard().find('.debt-payments-none').text()).toBe('No entries recorded.')
      await ledger.Undo().catch(() => {})
      stored.push({ id: 9, debtId: 7, kind: 'payment', paidOn: '2027-01-02', amount: '1.00', interest: '0.00', balanceAfter: '1' })
      await press(formCard(), 'Cancel')
      await rowIcon(w, 'mdi-pencil')
      await flushPromises()
      stored.length = 0
      await press(formCard(), 'Undo')
      expect(formCard().find('.ledger-problem').text()).toBe('There is no entry of Visa to undo.')
    } finally {
      delete globalThis.backend
    }
  })

  // A debt without entries: its balance and the day it is known as of, a date that moves it,
  // and a charge dated before it that offers to count the balance on that day instead.
  it('moves the balance date of a debt without entries, from the Ledger or an entry dated before it', async () => {
    let known = '2027-01-04'
    const moved = []
    const ledger = {
      History: async () => '[]',
      Estimate: async (id, on) => {
        if (on < known) throw `The balance of Visa is known as of ${known}; an entry cannot be dated before it.`
        return JSON.stringify({ from: known, days: 0, balance: '4000.00', rate: '19.99', interest: '0.00' })
      },
      SetBalanceDate: async (id, on) => {
        if (on > '2027-01-04') throw `The date ${on} is after today.`
        moved.push([id, on])
        known = on
        return JSON.stringify({ ...visa, total: '4000.00', interest: '19.99', monthlyMin: '35', monthlyActual: '100' })
      },
    }
    globalThis.backend = { ledger: { Payments: ledger } }
    try {
      const w = await mountTable()
      await rowIcon(w, 'mdi-pencil')
      await flushPromises()
      const shown = () => formCard().find('.ledger-balance-known').text()
      expect(shown()).toBe('Balance $4,000.00 as of 4 January 2027')
      await formCard().get(`[aria-label="Change date of Visa's balance"]`).trigger('click')
      expect(formCard().get('.ledger-balance-date-field input').element.value).toBe('2027-01-04')
      await formCard().get('.ledger-balance-date-field input').setValue('2027-02-01')
      await press(formCard(), 'Set date')
      expect(formCard().find('.ledger-problem').text()).toBe('The date 2027-02-01 is after today.')
      await formCard().get('.ledger-change-date').trigger('click')
      await formCard().get('.ledger-balance-date-field input').setValue('2026-12-20')
      await press(formCard(), 'Set date')
      expect(moved).toEqual([[7, '2026-12-20']])
      expect(formCard().find('.ledger-problem').exists()).toBe(false)
      expect(shown()).toBe('Balance $4,000.00 as of 20 December 2026')

      await press(formCard(), 'Add charge')
      const charge = () => page().find('.charge-form')
      await charge().find('.charge-amount input').setValue('45')
      await charge().find('.charge-date input').setValue('2026-12-18')
      await flushPromises()
      expect(charge().find('.charge-refusal').text())
        .toBe('The balance of Visa is known as of 2026-12-20; an entry cannot be dated before it.')
      await press(charge(), 'Count $4,000.00 as the balance on 18 December')
      expect(moved.at(-1)).toEqual([7, '2026-12-18'])
      expect(charge().find('.charge-refusal').exists()).toBe(false)
      expect(charge().find('.entry-move-balance').exists()).toBe(false)
      expect(charge().find('.charge-amount input').element.value).toBe('45')
      // A charge says nothing of a deferred intro; the estimate's flag is the payment's to show.
      expect(charge().find('.entry-deferred').exists()).toBe(false)
    } finally {
      delete globalThis.backend
    }
  })

  it('shows a stored type that is not one of the choices', async () => {
    const w = await mountTable([{ ...visa, type: 'Boat Loan' }])
    await rowIcon(w, 'mdi-pencil')
    expect(shownType()).toBe('Boat Loan')
  })

  it.each([
    ['Cancel', async () => press(formCard(), 'Cancel')],
    ['Escape', async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
      await flushPromises()
    }],
    ['a click outside', async () => {
      const outside = page().find('.v-overlay__scrim').element
      outside.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
      outside.dispatchEvent(new MouseEvent('click', { bubbles: true }))
      // the overlay closes on the next turn of the event loop
      await new Promise((resolve) => setTimeout(resolve, 0))
      await flushPromises()
    }],
  ])('%s leaves an edit without sending anything', async (_, leave) => {
    const w = await mountTable()
    await rowIcon(w, 'mdi-pencil')
    await field('Debt Name').setValue('Changed')
    await leave()
    expect(isShown(formCard())).toBe(false)
    expect(w.emitted('updateDebt')).toBeUndefined()
    expect(w.emitted('addDebt')).toBeUndefined()
    await openAdd(w)
    expect(formCard().find('.v-card-title').text()).toBe('New Bill')
    expect(formValues()).toEqual(defaults)
  })
})

describe('the delete confirmation', () => {
  it('asks the same question and sends the row record on OK', async () => {
    const w = await mountTable()
    await rowIcon(w, 'mdi-delete')
    expect(deleteCard().text()).toContain('Are you sure you want to delete this item?')
    expect(deleteCard().text()).not.toContain('Visa')
    await press(deleteCard(), 'OK')
    expect(w.emitted('deleteDebt')).toEqual([[visa]])
    expect(isShown(deleteCard())).toBe(false)
    await nextTick()
    expect(w.vm.editedIndex).toBe(-1)
    expect(w.vm.form).toEqual({
      name: '', type: '', interest: 0, total: 0, monthlyMin: 0, monthlyActual: 0, dueDay: 0,
    })
  })

  it.each([
    ['Cancel', async () => press(deleteCard(), 'Cancel')],
    ['Escape', async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
      await flushPromises()
    }],
  ])('%s sends nothing and leaves the next add on the defaults', async (_, leave) => {
    const w = await mountTable()
    await rowIcon(w, 'mdi-delete')
    await leave()
    expect(isShown(deleteCard())).toBe(false)
    expect(w.emitted('deleteDebt')).toBeUndefined()
    await openAdd(w)
    expect(formCard().find('.v-card-title').text()).toBe('New Bill')
    expect(formValues()).toEqual(defaults)
  })
})

describe('the dialogs with untrusted text', () => {
  it('shows markup in a name as the field text', async () => {
    const markup = '<img src=x onerror=alert(1)>'
    const w = await mountTable([{ ...visa, name: markup, type: markup }])
    await rowIcon(w, 'mdi-pencil')
    expect(field('Debt Name').element.value).toBe(markup)
    expect(shownType()).toBe(markup)
    expect(document.querySelector('img')).toBeNull()
  })
})
