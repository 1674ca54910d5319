// The record edited in the debt form dialog and how its number fields read typed text.
import { typingText } from './money.js'
import { numberText, parseTypedAmount } from './numbers.js'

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

// A number field keeps the number its text begins with (in a comma-decimal money format,
// "1234,50" is 1234.50); text that does not begin with a number (an emptied field included)
// is kept as typed.
export function numberFieldValue(text) {
  const parsed = parseTypedAmount(text)
  return Number.isNaN(parsed) ? text : parsed
}

// A number field's text: a number as the page writes it, with a comma for its point in a
// comma-decimal money format (as it would be typed there); other text as it is.
export function fieldText(value) {
  if (value == null) return ''
  return typeof value === 'number' ? typingText(numberText(value)) : String(value)
}
