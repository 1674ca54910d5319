// The page's only road to the stored debts: view records (amounts as numbers) in,
// wire records (amounts as text) out. Rejections pass through untouched.
import { numberText, parseLeadingNumber } from '../helpers/numbers'
import { GoBill } from './GoBill'
import { Debt } from './backend'

// Only the exactly empty text counts as 0: an emptied field means "nothing owed".
export function amountFromText(text) {
  return text === '' ? 0 : parseLeadingNumber(text)
}

function amountToText(amount) {
  return typeof amount === 'number' ? numberText(amount) : amount
}

function toViewRecord(bill) {
  return {
    id: bill.id,
    name: bill.name,
    type: bill.type,
    total: amountFromText(bill.total),
    interest: amountFromText(bill.interest),
    monthlyMin: amountFromText(bill.monthlyMin),
    monthlyActual: amountFromText(bill.monthlyActual),
    dueDay: bill.dueDay,
  }
}

// The eight arguments of create and update; the interest comes last of the amounts.
function recordArguments(record) {
  const bill = GoBill.createFrom(record)
  return [
    bill.id,
    bill.dueDay,
    amountToText(bill.total),
    amountToText(bill.monthlyMin),
    amountToText(bill.monthlyActual),
    amountToText(bill.interest),
    bill.name,
    bill.type,
  ]
}

export async function fetchBills() {
  const received = await Debt.RetrieveDebts()
  console.log('RetrieveDebts answered', received)
  if (!Array.isArray(received)) {
    throw new TypeError('the debt list did not arrive as a list')
  }
  const bills = received.map(toViewRecord)
  console.log('bills', bills)
  return bills
}

export async function createBill(record) {
  await Debt.CreateDebtItem(...recordArguments(record))
}

export async function updateBill(record) {
  await Debt.UpdateDebtItem(...recordArguments(record))
}

export async function deleteBill(id) {
  await Debt.DeleteDebtItem(id)
}
