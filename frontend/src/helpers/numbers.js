// How the page reads numbers out of text and writes them back: one place, so the table,
// the dialogs, the totals and the export all agree.
import { centsMoneyText, nonFiniteMoneyText, typedAmountText } from './money'

// Skips leading white space and reads the longest decimal prefix (sign, digits, point,
// exponent, or Infinity); anything after it is ignored. No such prefix gives NaN.
// parseFloat follows exactly this grammar.
export function parseLeadingNumber(text) {
  return Number.parseFloat(text)
}

// Shortest text that reads back as the same double: 5, 5.25, 0.1, -3, 1e-7, 1e+21.
export function numberText(value) {
  return String(value)
}

// The amount in the user's money format (helpers/money.js): by default US dollars as en-US
// writes them, -$1,234.50; "-1.234,50 €" in EUR/de-DE. The cents are rounded from the decimal
// text of the amount (so 1.005 gives $1.01, not the $1.00 its binary value would give),
// with halves going away from zero. Amounts that are not finite keep the format's forms
// ($NaN, $∞, -$∞); callers that must not show those check first.
export function moneyText(value) {
  const amount = Number(value)
  if (!Number.isFinite(amount)) return nonFiniteMoneyText(amount)
  return centsMoneyText(roundedCents(Math.abs(amount)), amount < 0)
}

// A number typed into an amount field: the leading-number rule, after a comma-decimal
// format's "1234,50" is taken as 1234.50.
export function parseTypedAmount(text) {
  return parseLeadingNumber(typedAmountText(text))
}

// The whole number of cents nearest to a finite amount >= 0, halves rounded up.
function roundedCents(amount) {
  const [, intDigits, fracDigits = '', exponent = '0'] =
    /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(numberText(amount))
  const digits = intDigits + fracDigits
  const point = intDigits.length + Number(exponent)
  // Lay the digits out as a plain decimal with at least three places after the point.
  const padded = point < 0 ? '0'.repeat(-point) + digits : digits
  const intLength = Math.max(point, 0)
  const plain = padded.padEnd(intLength + 3, '0')
  const kept = BigInt(plain.slice(0, intLength + 2) || '0')
  return plain[intLength + 2] >= '5' ? kept + 1n : kept
}
