// The record edited in the debt form dialog and how its number fields read typed text.
import { parseLeadingNumber } from './numbers.js'

export const debtTypes = [
  'Credit Card',
  'Student Loan',
  'Car Loan',
  'Mortgage',
  'Personal Loan',
  'Other',
]

// A new debt has no id: the backend numbers it.
export function defaultItem() {
  return { name: '', type: '', interest: 0, total: 0, monthlyMin: 0, monthlyActual: 0, dueDay: 0 }
}

// A number field keeps the number its text begins with; text that does not begin with a
// number (an emptied field included) is kept as typed.
export function numberFieldValue(text) {
  const parsed = parseLeadingNumber(text)
  return Number.isNaN(parsed) ? text : parsed
}
