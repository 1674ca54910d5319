// The user's money format, held here for the whole page: the currency (an ISO 4217 code) and
// the number format (a BCP 47 locale) that writes it, US dollars as en-US writes them until
// the saved setting is read. The browser's number format does the writing. The format is
// held in a reactive reference, so every component or derived value that writes an amount
// (through moneyText) is written again when the setting changes.
import { shallowRef } from 'vue'
import offered from '../../../backend/settings/money_formats.json'

export const defaultMoneySetting = Object.freeze({ currency: 'USD', locale: 'en-US' })

// The formats the user may choose, by currency: each currency's locales, in the order offered.
export const moneyFormats = Object.freeze(offered)

// Why { currency, locale } cannot be chosen (the native side's texts); '' when it can.
export function moneySettingRefusal({ currency, locale } = {}) {
  const locales = Object.hasOwn(moneyFormats, currency ?? '') ? moneyFormats[currency] : null
  if (!locales) {
    return `The currency ${JSON.stringify(String(currency))} is not offered; choose one of ` +
      `${Object.keys(moneyFormats).join(', ')}.`
  }
  if (!locales.includes(locale)) {
    return `The number format ${JSON.stringify(String(locale))} is not offered for ${currency}; choose one of ` +
      `${locales.join(', ')}.`
  }
  return ''
}

const text = (parts) => parts.map((part) => part.value).join('')

// The texts around the digits of formatted parts: before the first digit and after the last.
function around(parts) {
  const first = parts.findIndex((part) => part.type === 'integer')
  const last = parts.findLastIndex((part) => part.type === 'fraction' || part.type === 'integer')
  return [text(parts.slice(0, first)), text(parts.slice(last + 1))]
}

function makeFormat({ currency, locale }) {
  const formatter = new Intl.NumberFormat(locale, {
    style: 'currency', currency, minimumFractionDigits: 2, maximumFractionDigits: 2,
  })
  const wholeFormatter = new Intl.NumberFormat(locale, {
    style: 'currency', currency, minimumFractionDigits: 0, maximumFractionDigits: 0,
  })
  const positive = formatter.formatToParts(1234567890n)
  const [prefix, suffix] = around(positive)
  const [negativePrefix, negativeSuffix] = around(formatter.formatToParts(-1234567890n))
  const groups = positive.filter((part) => part.type === 'integer').map((part) => part.value.length)
  const grouped = (amount) => formatter.formatToParts(amount).some((part) => part.type === 'group')
  const minimumGrouping = [1000n, 10000n, 100000n].findIndex(grouped) + 1 || 4
  const pattern = Object.freeze({
    prefix,
    suffix,
    negativePrefix,
    negativeSuffix,
    group: positive.find((part) => part.type === 'group')?.value ?? '',
    decimal: positive.find((part) => part.type === 'decimal')?.value ?? '.',
    groups: Object.freeze([groups.at(-1), groups.length > 2 ? groups.at(-2) : groups.at(-1)]),
    minimumGrouping,
  })
  return Object.freeze({
    currency,
    locale,
    percent: percentPattern(locale),
    formatter,
    wholeFormatter,
    decimal: pattern.decimal,
    // What the native side needs to write amounts the same way (the calendar's).
    pattern,
    fromPattern: patternHolds(formatter, pattern),
    // The currency's sign beside an amount field, before or after the number as the format
    // puts it: "$" before, "€" after in de-DE.
    field: Object.freeze({ prefix: prefix.trim() || undefined, suffix: suffix.trim() || undefined }),
  })
}

// How the locale writes a percent: the texts before and after the number ("" and "%" in
// en-US, "" and " %" in de-DE) and its decimal separator.
function percentPattern(locale) {
  const parts = new Intl.NumberFormat(locale, { style: 'percent', minimumFractionDigits: 1 }).formatToParts(0.125)
  const [prefix, suffix] = around(parts)
  return Object.freeze({ prefix, suffix, decimal: parts.find((part) => part.type === 'decimal')?.value ?? '.' })
}

const current = shallowRef(makeFormat(defaultMoneySetting))

// The format in use; read inside a component's render or a computed value, it is followed.
export function moneyFormat() {
  return current.value
}

// Takes { currency, locale } as the format in use; a format not offered is refused with its
// text and changes nothing.
export function setMoneySetting(setting) {
  const refusal = moneySettingRefusal(setting)
  if (refusal) throw new RangeError(refusal)
  const { currency, locale } = setting
  if (current.value.currency !== currency || current.value.locale !== locale) {
    current.value = makeFormat({ currency, locale })
  }
}

// { currency, locale } of the format in use.
export function moneySetting() {
  const { currency, locale } = current.value
  return { currency, locale }
}

// The money text of a whole number of cents (a BigInt, 0 or more), negative or not (a
// BigInt cannot tell -0): the format's parts of the whole units with the cents as their
// fraction, or the same written from the format's pattern, which is ten times as quick and
// is used where it gives the browser's own text.
export function centsMoneyText(cents, negative) {
  const format = current.value
  return format.fromPattern ? patternText(format.pattern, cents, negative) : partsText(format.formatter, cents, negative)
}

function partsText(formatter, cents, negative) {
  const whole = cents / 100n
  const fraction = (cents % 100n).toString().padStart(2, '0')
  const parts = formatter.formatToParts(negative ? (whole === 0n ? -0 : -whole) : whole)
  return parts.map((part) => (part.type === 'fraction' ? fraction : part.value)).join('')
}

function patternText(pattern, cents, negative) {
  const digits = (cents / 100n).toString()
  const fraction = (cents % 100n).toString().padStart(2, '0')
  const [primary, secondary] = pattern.groups
  let whole = digits
  if (digits.length >= primary + pattern.minimumGrouping) {
    whole = digits.slice(-primary)
    for (let end = digits.length - primary; end > 0; end -= secondary) {
      whole = `${digits.slice(Math.max(end - secondary, 0), end)}${pattern.group}${whole}`
    }
  }
  const [before, after] = negative ? [pattern.negativePrefix, pattern.negativeSuffix] : [pattern.prefix, pattern.suffix]
  return `${before}${whole}${pattern.decimal}${fraction}${after}`
}

// Whether the pattern writes what the browser writes, on amounts that try every rule.
function patternHolds(formatter, pattern) {
  const probes = [0n, 7n, 999n, 1000n, 12345n, 123456n, 1234567n, 123456789012n]
  return probes.every((whole) => [false, true].every((negative) =>
    patternText(pattern, whole * 100n + 5n, negative) === partsText(formatter, whole * 100n + 5n, negative)))
}

// A percent given as its decimal text ("29.99", "0.0", or a number) as the money format's
// locale writes one: "29.99%" in en-US, "29,99 %" in de-DE. The digits stay those of the
// text, so a rate reads as it was typed, without grouping.
export function percentText(value) {
  const { prefix, suffix, decimal } = current.value.percent
  return `${prefix}${String(value).replace('.', decimal)}${suffix}`
}

// An amount that is not finite as the format writes it ($NaN, -$∞).
export function nonFiniteMoneyText(amount) {
  return current.value.formatter.format(amount)
}

// A whole amount without cents, for a chart's axis: "$12,500", "12.500 €".
export function wholeMoneyText(amount) {
  return current.value.wholeFormatter.format(amount)
}

// Text typed into an amount field as the leading-number rule reads it: in a format whose
// decimal separator is a comma, "1234,50" (one comma and no point) is 1234.50.
export function typedAmountText(typed) {
  const text = String(typed ?? '')
  return current.value.decimal === ',' && /^[^,.]*,[^,.]*$/.test(text) ? text.replace(',', '.') : text
}

// A plain decimal amount ("200.50") as it would be typed in the money format: "200,50" in a
// comma-decimal one.
export function typingText(amount) {
  const text = String(amount ?? '')
  return current.value.decimal === ',' && /^-?\d+\.\d+$/.test(text) ? text.replace('.', ',') : text
}
