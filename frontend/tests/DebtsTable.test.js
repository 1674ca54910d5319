import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import DebtsTable from '../src/components/DebtsTable.vue'
import { makeVuetify } from '../src/plugins/vuetify'

let wrapper
afterEach(() => wrapper?.unmount())

let nextId = 1
function bill(fields) {
  return {
    id: nextId++,
    name: 'Debt',
    type: 'Other',
    total: 100,
    interest: 0,
    monthlyMin: 10,
    monthlyActual: 20,
    dueDay: 1,
    ...fields,
  }
}

function mountTable(bills, useActual = true, paymentsLeftTexts = undefined) {
  wrapper = mount(DebtsTable, {
    props: { bills, useActual, paymentsLeftTexts },
    global: { plugins: [makeVuetify()] },
    attachTo: document.body,
  })
  return wrapper
}

async function ungroup(w) {
  await w.find('.v-checkbox input').setValue(false)
}

const bodyRows = (w) => w.findAll('tbody tr')
const cellTexts = (row) => row.findAll('td').map((td) => td.text())
const groupHeaders = (w) => w.findAll('tbody tr.v-data-table-group-header-row')
const rangeText = (w) => w.find('.v-data-table-footer__info').text()
const header = (w, title) => w.findAll('thead th').find((th) => th.text() === title)
// Names in the order shown, with grouping off.
const shownNames = (w) => bodyRows(w).map((row) => cellTexts(row)[0])

async function search(w, text) {
  await w.find('.v-toolbar input[type="text"]').setValue(text)
}

describe('DebtsTable grouping', () => {
  const bills = () => [
    bill({ name: 'Visa', type: 'Credit Card' }),
    bill({ name: 'House', type: 'Mortgage' }),
    bill({ name: 'Amex', type: 'Credit Card' }),
    bill({ name: 'Civic', type: 'Car Loan' }),
  ]

  it('shows one closed header row per type, counted as rows', async () => {
    const w = mountTable(bills())
    const headers = groupHeaders(w)
    expect(headers.map((row) => row.text())).toEqual(['Car Loan (1)', 'Credit Card (2)', 'Mortgage (1)'])
    expect(bodyRows(w)).toHaveLength(3)
    expect(headers[0].find('.mdi-chevron-right').exists()).toBe(true)
    expect(rangeText(w)).toBe('1-3 of 3')
    expect(w.findAll('thead th')[0].text()).toBe('Group')
  })

  it('opens a group, keeps it open across turning grouping off and on', async () => {
    const w = mountTable(bills())
    await groupHeaders(w)[1].find('button').trigger('click')
    expect(bodyRows(w).map((row) => row.text())).toEqual([
      'Car Loan (1)',
      'Credit Card (2)',
      expect.stringContaining('Visa'),
      expect.stringContaining('Amex'),
      'Mortgage (1)',
    ])
    expect(groupHeaders(w)[1].find('.mdi-chevron-down').exists()).toBe(true)
    expect(rangeText(w)).toBe('1-5 of 5')

    await ungroup(w)
    expect(groupHeaders(w)).toHaveLength(0)
    expect(w.findAll('thead th')[0].text()).toBe('Name')
    expect(shownNames(w)).toEqual(['Visa', 'House', 'Amex', 'Civic'])

    await w.find('.v-checkbox input').setValue(true)
    expect(bodyRows(w)).toHaveLength(5)
  })

  it('counts only the rows that pass the search', async () => {
    const w = mountTable(bills())
    await search(w, 'ca')
    expect(groupHeaders(w).map((row) => row.text())).toEqual(['Car Loan (1)', 'Credit Card (2)'])
    await search(w, 'visa')
    expect(groupHeaders(w).map((row) => row.text())).toEqual(['Credit Card (1)'])
  })

  it('keeps the open groups and the search over a reload of the list', async () => {
    const w = mountTable(bills())
    await groupHeaders(w)[0].find('button').trigger('click')
    await w.setProps({ bills: [...bills(), bill({ name: 'Beetle', type: 'Car Loan' })] })
    expect(bodyRows(w).map((row) => row.text())).toEqual([
      'Car Loan (2)',
      expect.stringContaining('Civic'),
      expect.stringContaining('Beetle'),
      'Credit Card (2)',
      'Mortgage (1)',
    ])
  })
})

describe('DebtsTable cells', () => {
  it('formats every column of a row', async () => {
    const w = mountTable([
      bill({ name: 'Visa', type: 'Credit Card', total: 1050, interest: 12, monthlyMin: 0, monthlyActual: 100, dueDay: 15 }),
    ])
    await ungroup(w)
    expect(cellTexts(bodyRows(w)[0]).slice(0, 9)).toEqual([
      'Visa', 'Credit Card', '$1,050.00', '12%', '0', '$100.00', '$959.50', '10', '15',
    ])
    expect(bodyRows(w)[0].find('.mdi-pencil').exists()).toBe(true)
    expect(bodyRows(w)[0].find('.mdi-delete').exists()).toBe(true)
  })

  it('shows the paid-off emoji, 0 and Infinity where the amounts call for them', async () => {
    const w = mountTable([bill({ total: 0, interest: 0, monthlyMin: 0, monthlyActual: 0 }), bill({ total: 500, monthlyActual: 0 })])
    await ungroup(w)
    const [paidOff, stuck] = bodyRows(w).map(cellTexts)
    expect(paidOff.slice(2, 8)).toEqual(['\u{1F973}', '0', '0', '0', '$0.00', '0'])
    expect(stuck[6]).toBe('$500.00')
    expect(stuck[7]).toBe('Infinity')
  })

  // The figure stays; the plan's word on it is the cell's description, for the pointer and
  // for a screen reader.
  it('describes Payments Left by the plan on the page, and without a plan by what it leaves out', async () => {
    const loan = bill({ name: 'Student Loan', total: 9400, monthlyActual: 100 })
    const paid = bill({ name: 'Old', total: 0 })
    const out = bill({ name: 'Mortgage' })
    const texts = new Map([
      [loan.id, 'Without interest. The Payoff Plan pays Student Loan off in 124 payments (April 2037).'],
      [paid.id, 'Without interest. The Payoff Plan has Old paid off already.'],
      [out.id, 'Without interest. The Payoff Plan leaves Mortgage out.'],
    ])
    const w = mountTable([loan, paid, out], true, texts)
    await ungroup(w)
    const cells = () => bodyRows(w).map((row) => row.findAll('td')[7].get('.payments-left'))
    expect(cells().map((cell) => cell.text())).toEqual(['0', '5', '94'])
    expect(cells().map((cell) => [cell.attributes('title'), cell.attributes('aria-description')])).toEqual(
      [paid, out, loan].map((debt) => [texts.get(debt.id), texts.get(debt.id)]))
    await w.setProps({ paymentsLeftTexts: new Map() })
    expect(cells().map((cell) => cell.attributes('aria-description')))
      .toEqual(Array(3).fill('Without interest; the Payoff Plan below counts it.'))
  })

  it('follows useActual in Payments Left only', async () => {
    const w = mountTable([bill({ total: 1000, monthlyMin: 50, monthlyActual: 100 })])
    await ungroup(w)
    expect(cellTexts(bodyRows(w)[0]).slice(6, 8)).toEqual(['$900.00', '10'])
    await w.setProps({ useActual: false })
    expect(cellTexts(bodyRows(w)[0]).slice(6, 8)).toEqual(['$900.00', '20'])
  })
})

describe('DebtsTable search', () => {
  const bills = () => [
    bill({ id: 77, name: 'Visa', type: 'Credit Card', total: 1500, interest: 19.99 }),
    bill({ name: 'Loan', type: 'Student Loan', total: 1000, interest: 12, monthlyActual: 100, dueDay: 28 }),
  ]

  it.each([
    ['CARD', ['Visa']],
    ['19.99', ['Visa']],
    ['1500', ['Visa']],
    ['28', ['Loan']],
    ['o', ['Loan']],
    ['object', []],
    ['', ['Loan', 'Visa']],
    // the formatted cells, the computed columns and the id are not searched
    ['$1,500', []],
    ['1,500', []],
    ['909', []],
    ['77', []],
    // used as typed: a trailing space is part of the text
    ['visa ', []],
  ])('%j finds %j', async (text, names) => {
    const w = mountTable(bills())
    await ungroup(w)
    await search(w, text)
    if (names.length) expect(shownNames(w)).toEqual(names)
    else expect(bodyRows(w).map((row) => row.text())).toEqual(['Reset'])
  })
})

describe('DebtsTable sorting', () => {
  async function sortedBy(bills, title, clicks = 1) {
    const w = mountTable(bills)
    await ungroup(w)
    for (let i = 0; i < clicks; i++) await header(w, title).trigger('click')
    return shownNames(w)
  }

  it('starts by Total Amount ascending, numbers as numbers', async () => {
    const w = mountTable([bill({ name: 'ten', total: 10 }), bill({ name: 'nine', total: 9 }), bill({ name: 'hundred', total: 100 })])
    await ungroup(w)
    expect(shownNames(w)).toEqual(['nine', 'ten', 'hundred'])
    expect(header(w, 'Total Amount').find('.mdi-arrow-up').exists()).toBe(true)
  })

  it('cycles a column through ascending, descending and unsorted', async () => {
    const bills = [bill({ name: 'b', dueDay: 2 }), bill({ name: 'c', dueDay: 10 }), bill({ name: 'a', dueDay: 9 })]
    expect(await sortedBy(bills, 'Due Day', 1)).toEqual(['b', 'a', 'c'])
    expect(await sortedBy(bills, 'Due Day', 2)).toEqual(['c', 'a', 'b'])
    expect(await sortedBy(bills, 'Due Day', 3)).toEqual(['b', 'c', 'a'])
  })

  it('orders text with an English collator ignoring case', async () => {
    const bills = [
      bill({ name: 'm', type: 'mortgage' }),
      bill({ name: 'C', type: 'Credit Card' }),
      bill({ name: 'c', type: 'car Loan' }),
      bill({ name: 'e', type: 'Éducation' }),
      bill({ name: 'd', type: 'dental' }),
    ]
    expect(await sortedBy(bills, 'Type')).toEqual(['c', 'C', 'd', 'e', 'm'])
  })

  it('treats 0 and not-a-number as empty and keeps ties in list order', async () => {
    const bills = [
      bill({ name: 'five', interest: 5 }),
      bill({ name: 'nan', interest: NaN }),
      bill({ name: 'zero', interest: 0 }),
      bill({ name: 'minus', interest: -3 }),
      bill({ name: 'nan again', interest: NaN }),
    ]
    expect(await sortedBy(bills, 'Interest Rate')).toEqual(['minus', 'nan', 'zero', 'nan again', 'five'])
  })

  it('sorts the computed columns by their values', async () => {
    const bills = [
      bill({ name: 'never', total: 500, monthlyActual: 0 }),
      bill({ name: 'long', total: 1000, monthlyActual: 10 }),
      bill({ name: 'short', total: 1000, monthlyActual: 500 }),
      bill({ name: 'over', total: 50, monthlyActual: 100 }),
    ]
    expect(await sortedBy(bills, 'Post Payment')).toEqual(['over', 'never', 'short', 'long'])
    expect(await sortedBy(bills, 'Payments Left')).toEqual(['over', 'short', 'long', 'never'])
  })

  it('orders by type first while grouping, then by the chosen sort', async () => {
    const w = mountTable([
      bill({ name: 'big card', type: 'Credit Card', total: 900 }),
      bill({ name: 'car', type: 'Car Loan', total: 5000 }),
      bill({ name: 'small card', type: 'Credit Card', total: 90 }),
    ])
    await groupHeaders(w)[0].find('button').trigger('click')
    await groupHeaders(w)[1].find('button').trigger('click')
    const texts = bodyRows(w).map((row) => cellTexts(row)[1] || row.text())
    expect(texts).toEqual(['Car Loan (1)', 'car', 'Credit Card (2)', 'small card', 'big card'])
  })
})

describe('DebtsTable paging', () => {
  const many = (count) => Array.from({ length: count }, (_, i) => bill({ name: `debt ${i + 1}`, total: i + 1 }))
  const pageButton = (w, label) => w.find(`.v-data-table-footer button[aria-label="${label}"]`)

  it('pages ten rows at a time and goes back to page 1 on a new sort', async () => {
    const w = mountTable(many(12))
    await ungroup(w)
    expect(rangeText(w)).toBe('1-10 of 12')
    expect(bodyRows(w)).toHaveLength(10)
    expect(pageButton(w, 'First page').attributes('disabled')).toBeDefined()
    expect(pageButton(w, 'Previous page').attributes('disabled')).toBeDefined()

    await pageButton(w, 'Next page').trigger('click')
    expect(rangeText(w)).toBe('11-12 of 12')
    expect(shownNames(w)).toEqual(['debt 11', 'debt 12'])
    expect(pageButton(w, 'Next page').attributes('disabled')).toBeDefined()
    expect(pageButton(w, 'Last page').attributes('disabled')).toBeDefined()

    await header(w, 'Total Amount').trigger('click')
    expect(rangeText(w)).toBe('1-10 of 12')
    expect(shownNames(w)[0]).toBe('debt 12')
  })

  it('keeps the page when the search changes, showing Reset past the last row', async () => {
    const w = mountTable(many(12))
    await ungroup(w)
    await pageButton(w, 'Last page').trigger('click')
    await search(w, 'debt')
    expect(shownNames(w)).toEqual(['debt 11', 'debt 12'])
    await search(w, 'debt 1')
    expect(bodyRows(w).map((row) => row.text())).toEqual(['Reset'])
  })
})

describe('DebtsTable Reset', () => {
  const resetButton = (w) => w.findAll('tbody button').find((b) => b.text() === 'Reset')

  it('clears a search that matches nothing', async () => {
    const w = mountTable([bill({ name: 'Visa' }), bill({ name: 'Amex' })])
    await ungroup(w)
    await search(w, 'nothing like it')
    await resetButton(w).trigger('click')
    expect(w.find('.v-toolbar input[type="text"]').element.value).toBe('')
    expect(shownNames(w)).toEqual(['Visa', 'Amex'])
    expect(w.emitted('reset')).toHaveLength(1)
  })

  it('goes back to the first page when the page lies past the last row', async () => {
    const w = mountTable(Array.from({ length: 12 }, (_, i) => bill({ name: `debt ${i + 1}`, total: i + 1 })))
    await ungroup(w)
    await w.find('.v-data-table-footer button[aria-label="Last page"]').trigger('click')
    await w.setProps({ bills: w.props('bills').slice(0, 3) })
    await resetButton(w).trigger('click')
    expect(shownNames(w)).toEqual(['debt 1', 'debt 2', 'debt 3'])
    expect(rangeText(w)).toBe('1-3 of 3')
  })
})

describe('DebtsTable without rows', () => {
  it('shows only the Reset button, which sends reset', async () => {
    const w = mountTable([])
    expect(bodyRows(w).map((row) => row.text())).toEqual(['Reset'])
    expect(bodyRows(w)[0].find('td').attributes('colspan')).toBe('11')
    expect(rangeText(w)).toBe('0-0 of 0')
    await bodyRows(w)[0].find('button').trigger('click')
    expect(w.emitted('reset')).toHaveLength(1)
  })
})

describe('DebtsTable toolbar', () => {
  it('lays out the heading, grouping, search, theme and add controls in order', () => {
    const w = mountTable([])
    const toolbar = w.find('.v-toolbar')
    expect(toolbar.text()).toMatch(/^Tallowin\s*Group by Type\s*Search\s*light theme$/)
    expect(toolbar.find('.mdi-magnify').exists()).toBe(true)
    expect(toolbar.find('.add-debt .mdi-plus').exists()).toBe(true)
  })

  it('switches the whole page between the dark and light themes', async () => {
    const vuetify = makeVuetify()
    wrapper = mount(DebtsTable, {
      props: { bills: [], useActual: true },
      global: { plugins: [vuetify] },
    })
    const button = () => wrapper.findAll('.v-toolbar button').find((b) => /theme/.test(b.text()))
    await button().trigger('click')
    expect(vuetify.theme.global.name.value).toBe('light')
    expect(button().text()).toBe('dark theme')
    await button().trigger('click')
    expect(vuetify.theme.global.name.value).toBe('dark')
    expect(button().text()).toBe('light theme')
  })
})

describe('DebtsTable with untrusted text', () => {
  it('shows markup in names and types as text', async () => {
    const markup = '<img src=x onerror=alert(1)>'
    const w = mountTable([bill({ name: markup, type: markup })])
    expect(groupHeaders(w)[0].text()).toBe(`${markup} (1)`)
    await groupHeaders(w)[0].find('button').trigger('click')
    expect(cellTexts(bodyRows(w)[1]).slice(1, 3)).toEqual([markup, markup])
    expect(document.querySelector('img')).toBeNull()
  })
})
