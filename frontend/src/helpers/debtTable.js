// What the debts table shows: its columns, the rows it is given and the text of each cell.
import { markRaw } from 'vue'
import { computePaymentsLeft, computePostPayment } from './debtMath.js'
import { moneyText, numberText } from './numbers.js'
import { percentText } from './money.js'
import { monthAfter, monthTitle, paymentsText } from './planText.js'

// The search looks at the value of every column. A column without a value would be
// searched as the whole row ("[object Object]"), so each column says what it holds, and the
// computed columns, the actions and the Group column hold nothing searchable (null).
const nothing = () => null
const field = (key) => (row) => row[key] ?? null

export const debtHeaders = [
  { title: 'Name', key: 'name', sortable: false },
  { title: 'Type', key: 'type' },
  { title: 'Total Amount', key: 'total' },
  { title: 'Interest Rate', key: 'interest' },
  { title: 'Monthly Minimum', key: 'monthlyMin' },
  { title: 'Monthly Actual', key: 'monthlyActual' },
  { title: 'Post Payment', key: 'postPayment', value: nothing },
  { title: 'Payments Left', key: 'paymentsLeft', value: nothing },
  { title: 'Due Day', key: 'dueDay' },
  { title: '', key: 'actions', sortable: false, value: nothing },
].map((header) => ({ align: 'start', sortable: true, value: field(header.key), ...header }))

export const groupHeader = { title: 'Group', key: 'data-table-group', sortable: false, value: nothing }

// Post Payment always uses the actual payment; Payments Left follows the chosen one.
// The table keeps its items in reactive state; a row is never changed, only replaced, so
// each is marked raw rather than given a reactive copy that every sort and search reads
// through.
export function debtRows(bills, useActual) {
  return bills.map((bill) =>
    markRaw({
      ...bill,
      postPayment: computePostPayment(bill.total, bill.interest, bill.monthlyActual),
      paymentsLeft: computePaymentsLeft(
        bill.total,
        bill.interest,
        useActual ? bill.monthlyActual : bill.monthlyMin,
      ),
    }),
  )
}

// The debt record behind a row, without the computed columns.
export function rowRecord(row) {
  const { postPayment, paymentsLeft, ...record } = row
  return record
}

export const PAID_OFF = '\u{1F973}'

export function plainText(value) {
  if (value == null) return ''
  return typeof value === 'number' ? numberText(value) : String(value)
}

export function totalText(total) {
  return total > 0 ? moneyText(total) : PAID_OFF
}

export function rateText(rate) {
  return rate > 0 ? percentText(numberText(rate)) : '0'
}

export function paymentText(amount) {
  return amount > 0 ? moneyText(amount) : '0'
}

// What a Payments Left cell means, for the pointer and for a screen reader: its figure counts
// no interest, while the plan on the page does. By debt id, from the planner's answer; an
// empty map while there is none.
export const withoutInterest = 'Without interest; the Payoff Plan below counts it.'

export function paymentsLeftTexts(answer) {
  const texts = new Map()
  if (!answer) return texts
  const said = (id, sentence) => texts.set(id, `Without interest. ${sentence}`)
  for (const debt of answer.debts ?? []) {
    if (debt.payoffMonth === null) said(debt.id, 'The Payoff Plan never pays it off.')
    else if (debt.payoffMonth === 0) said(debt.id, `The Payoff Plan has ${debt.name} paid off already.`)
    else {
      const month = monthTitle(monthAfter(answer.start, debt.payoffMonth - 1))
      said(debt.id, `The Payoff Plan pays ${debt.name} off in ${paymentsText(debt.payoffMonth)} (${month}).`)
    }
  }
  for (const debt of answer.leftOut ?? []) said(debt.id, `The Payoff Plan leaves ${debt.name} out.`)
  for (const debt of answer.skipped ?? []) said(debt.id, `The Payoff Plan leaves ${debt.name} out: ${debt.text}.`)
  return texts
}
