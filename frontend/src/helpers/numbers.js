// How the page reads numbers out of text and writes them back: one place, so the table,
// the dialogs, the totals and the export all agree.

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

const currencyGroups = /\B(?=(\d{3})+(?!\d))/g

// US dollars as en-US writes them: -$1,234.50. The cents are rounded from the decimal
// text of the amount (so 1.005 gives $1.01, not the $1.00 its binary value would give),
// with halves going away from zero. Amounts that are not finite keep the en-US forms
// ($NaN, $∞, -$∞); callers that must not show those check first.
export function moneyText(value) {
  const amount = Number(value)
  if (Number.isNaN(amount)) return '$NaN'
  const sign = amount < 0 ? '-' : ''
  if (!Number.isFinite(amount)) return `${sign}$∞`
  const cents = roundedCents(Math.abs(amount))
  const whole = (cents / 100n).toString().replace(currencyGroups, ',')
  const fraction = (cents % 100n).toString().padStart(2, '0')
  return `${sign}$${whole}.${fraction}`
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
