import { describe, expect, it } from 'vitest'
import { moneyText, numberText, parseLeadingNumber } from '../src/helpers/numbers'

describe('parseLeadingNumber', () => {
  it.each([
    ['12.50', 12.5],
    ['.5', 0.5],
    ['1e3', 1000],
    ['1E-2', 0.01],
    ['1,200', 1],
    ['7%', 7],
    ['12.5abc', 12.5],
    ['-3.25', -3.25],
    ['+4', 4],
    ['5.', 5],
    ['1e', 1],
    ['2e+x', 2],
    ['   42', 42],
    ['\t\n 3.5', 3.5],
    ['Infinity', Infinity],
    ['-Infinity and more', -Infinity],
    ['0', 0],
  ])('reads %j as %d', (text, expected) => {
    expect(parseLeadingNumber(text)).toBe(expected)
  })

  it.each([['abc'], ['$5'], [''], ['   '], ['.'], ['-'], ['e5'], ['infinity'], ['.e1']])(
    'gives NaN for %j',
    (text) => {
      expect(parseLeadingNumber(text)).toBeNaN()
    },
  )
})

describe('numberText', () => {
  it.each([
    [5, '5'],
    [5.25, '5.25'],
    [0.1, '0.1'],
    [-3, '-3'],
    [1e-7, '1e-7'],
    [0.000001, '0.000001'],
    [1e21, '1e+21'],
    [1e20, '100000000000000000000'],
    [1500, '1500'],
    [0.1 + 0.2, '0.30000000000000004'],
    [-0, '0'],
  ])('writes %d as %s', (value, expected) => {
    expect(numberText(value)).toBe(expected)
  })

  it('writes text that reads back as the same number', () => {
    for (const value of [19.99, 1 / 3, 123456.789, 2 ** 53 + 2, 5e-324]) {
      expect(parseLeadingNumber(numberText(value))).toBe(value)
    }
  })
})

describe('moneyText', () => {
  it.each([
    [1234.5, '$1,234.50'],
    [1.005, '$1.01'],
    [0.125, '$0.13'],
    [-50, '-$50.00'],
    [2.675, '$2.68'],
    [-1.005, '-$1.01'],
    [0, '$0.00'],
    [-0, '$0.00'],
    [0.004, '$0.00'],
    [0.005, '$0.01'],
    [999, '$999.00'],
    [999.995, '$1,000.00'],
    [100, '$100.00'],
    [5000, '$5,000.00'],
    [1234567.891, '$1,234,567.89'],
    [1e-7, '$0.00'],
    [1e21, '$1,000,000,000,000,000,000,000.00'],
    [1.5e22, '$15,000,000,000,000,000,000,000.00'],
    [-0.001, '-$0.00'],
  ])('writes %d as %s', (amount, expected) => {
    expect(moneyText(amount)).toBe(expected)
  })

  it.each([
    [NaN, '$NaN'],
    [Infinity, '$∞'],
    [-Infinity, '-$∞'],
  ])('keeps the en-US form for %d', (amount, expected) => {
    expect(moneyText(amount)).toBe(expected)
  })

  it('agrees with the en-US currency format over a spread of amounts', () => {
    const usd = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' })
    let seed = 7
    const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647
    for (let i = 0; i < 2000; i += 1) {
      const amount = (next() - 0.3) * 10 ** Math.floor(next() * 12 - 3)
      expect(moneyText(amount), String(amount)).toBe(usd.format(amount))
    }
  })
})
