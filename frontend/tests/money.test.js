import { afterEach, describe, expect, it } from 'vitest'
import { computed } from 'vue'
import {
  defaultMoneySetting, moneyFormat, moneyFormats, moneySetting, moneySettingRefusal, setMoneySetting, wholeMoneyText,
} from '../src/helpers/money'
import { moneyText, parseTypedAmount } from '../src/helpers/numbers'

afterEach(() => setMoneySetting(defaultMoneySetting))

const browserText = ({ currency, locale }, amount) =>
  new Intl.NumberFormat(locale, { style: 'currency', currency }).format(amount)

const settings = [
  { currency: 'EUR', locale: 'de-DE' },
  { currency: 'EUR', locale: 'fr-FR' },
  { currency: 'GBP', locale: 'en-GB' },
  { currency: 'INR', locale: 'en-IN' },
  { currency: 'CHF', locale: 'de-CH' },
  { currency: 'BRL', locale: 'pt-BR' },
]

describe('moneyText in a chosen format', () => {
  // Amounts whose binary value is their decimal one, so the browser rounds them as we do.
  it.each(settings)('writes %o as the browser does', (setting) => {
    setMoneySetting(setting)
    for (const amount of [-1234.5, 0, 1234.5, 1000000, 0.125]) {
      expect(moneyText(amount)).toBe(browserText(setting, amount))
    }
  })

  it.each([
    ['EUR', 'de-DE', -1234.5, '-1.234,50\u00a0€'],
    ['EUR', 'de-DE', 0.125, '0,13\u00a0€'],
    ['EUR', 'fr-FR', 1000000, '1\u202f000\u202f000,00\u00a0€'],
    ['GBP', 'en-GB', 1234.5, '£1,234.50'],
    ['GBP', 'en-GB', 0, '£0.00'],
    ['INR', 'en-IN', 1000000, '₹10,00,000.00'],
    ['INR', 'en-IN', -1234.5, '-₹1,234.50'],
    ['CHF', 'de-CH', -1234.5, "CHF-1'234.50"],
    ['BRL', 'pt-BR', 1234.5, 'R$\u00a01.234,50'],
    ['USD', 'en-US', -1234.5, '-$1,234.50'],
  ])('%s in %s writes %d as %j', (currency, locale, amount, expected) => {
    setMoneySetting({ currency, locale })
    expect(moneyText(amount)).toBe(expected)
  })

  // The cents come from the amount's decimal text, in every format: 1.005 is 1.01.
  it('rounds from the decimal text, halves away from zero', () => {
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    expect(moneyText(1.005)).toBe('1,01\u00a0€')
    expect(moneyText(-0.001)).toBe('-0,00\u00a0€')
    expect(moneyText(1e21)).toBe('1.000.000.000.000.000.000.000,00\u00a0€')
    expect(moneyText(NaN)).toBe(browserText({ currency: 'EUR', locale: 'de-DE' }, NaN))
  })

  // Each offered format is written from its pattern where that gives the browser's text; the
  // text is the browser's either way, on amounts that try the grouping rules.
  it('writes every offered format as the browser does', () => {
    const amounts = [0, 0.5, 7.25, 999.99, 1000, 1234.5, 12345.67, 123456.78, 1234567.89, 987654321.01]
    for (const [currency, locales] of Object.entries(moneyFormats)) {
      for (const locale of locales) {
        setMoneySetting({ currency, locale })
        expect(moneyFormat().fromPattern, `${currency}/${locale}`).toBe(true)
        for (const amount of amounts.flatMap((value) => (value ? [value, -value] : [value]))) {
          expect(moneyText(amount), `${currency}/${locale} ${amount}`).toBe(browserText({ currency, locale }, amount))
        }
      }
    }
  })

  it('gives a chart axis whole amounts', () => {
    expect(wholeMoneyText(12500)).toBe('$12,500')
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    expect(wholeMoneyText(12500)).toBe('12.500\u00a0€')
  })

  it('is followed by what is derived from it', () => {
    const shown = computed(() => moneyText(1234.5))
    expect(shown.value).toBe('$1,234.50')
    setMoneySetting({ currency: 'GBP', locale: 'en-GB' })
    expect(shown.value).toBe('£1,234.50')
  })

  it('puts the sign beside an amount field where the format puts it', () => {
    expect(moneyFormat().field).toEqual({ prefix: '$', suffix: undefined })
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    expect(moneyFormat().field).toEqual({ prefix: undefined, suffix: '€' })
    setMoneySetting({ currency: 'CHF', locale: 'de-CH' })
    expect(moneyFormat().field).toEqual({ prefix: 'CHF', suffix: undefined })
  })

  // What the calendar is written with natively.
  it('describes itself for the native side', () => {
    expect(moneyFormat().pattern).toEqual({
      prefix: '$', suffix: '', negativePrefix: '-$', negativeSuffix: '', group: ',', decimal: '.', groups: [3, 3],
      minimumGrouping: 1,
    })
    setMoneySetting({ currency: 'INR', locale: 'en-IN' })
    expect(moneyFormat().pattern.groups).toEqual([3, 2])
    setMoneySetting({ currency: 'EUR', locale: 'es-ES' })
    expect(moneyFormat().pattern).toMatchObject({ suffix: '\u00a0€', group: '.', decimal: ',', minimumGrouping: 2 })
  })
})

describe('the setting', () => {
  it('is US dollars in en-US until set', () => {
    expect(moneySetting()).toEqual({ currency: 'USD', locale: 'en-US' })
  })

  it('offers the two-decimal currencies, each with its locales', () => {
    for (const code of ['USD', 'EUR', 'GBP', 'CAD', 'AUD', 'NZD', 'CHF', 'SEK', 'NOK', 'DKK', 'PLN', 'CZK', 'INR', 'BRL',
      'MXN', 'ZAR', 'SGD', 'HKD']) {
      expect(moneyFormats[code]?.length, code).toBeGreaterThan(0)
      expect(new Intl.NumberFormat('en', { style: 'currency', currency: code }).resolvedOptions().maximumFractionDigits,
        code).toBe(2)
    }
  })

  it.each([
    [{ currency: 'JPY', locale: 'ja-JP' }, 'The currency "JPY" is not offered; choose one of USD, EUR, GBP, CAD, '],
    [{ currency: 'toString', locale: 'en-US' }, 'The currency "toString" is not offered; '],
    [{ currency: 'EUR', locale: 'en-US' }, 'The number format "en-US" is not offered for EUR; choose one of de-DE, '],
    [{ currency: 'INR', locale: 'de-DE' }, 'The number format "de-DE" is not offered for INR; '],
    [{}, 'The currency "undefined" is not offered; '],
  ])('refuses %o', (setting, refusal) => {
    expect(moneySettingRefusal(setting).startsWith(refusal)).toBe(true)
    expect(() => setMoneySetting(setting)).toThrow(refusal)
    expect(moneySetting()).toEqual({ currency: 'USD', locale: 'en-US' })
  })
})

describe('amounts typed in a comma-decimal format', () => {
  it.each([
    ['1234,50', 1234.5],
    [' 7,5 ', 7.5],
    ['1.234,50', 1.234],
    ['1,2,3', 1],
    ['12.5', 12.5],
    ['1234', 1234],
    ['abc', NaN],
  ])('in de-DE read %j as %d', (text, expected) => {
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    expect(parseTypedAmount(text)).toBe(expected)
  })

  it.each([['en-US', 'USD'], ['de-CH', 'CHF'], ['en-IN', 'INR']])('in %s keep the leading-number rule', (locale, currency) => {
    setMoneySetting({ currency, locale })
    expect(parseTypedAmount('1234,50')).toBe(1234)
    expect(parseTypedAmount('12.50')).toBe(12.5)
  })
})
