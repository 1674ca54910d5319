import { afterEach, describe, expect, it } from 'vitest'
import { csvField, debtsCsv } from '../src/helpers/csv'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'

const debt = (fields) => ({ name: 'Loan', type: 'Other', total: 100, interest: 5, ...fields })
const rowOf = (fields) => debtsCsv([debt(fields)]).split('\n')[1]

describe('csvField', () => {
  it.each([
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['cr\r', '"cr\r"'],
    [12, '12'],
  ])('quotes %j as RFC 4180 asks', (value, field) => {
    expect(csvField(value)).toBe(field)
  })
})

describe('debtsCsv', () => {
  it('writes the example list byte for byte', () => {
    const bills = [
      { id: 1, name: 'Visa', type: 'Credit Card', total: 1234.5, interest: 19.99, monthlyMin: 25, monthlyActual: 50, dueDay: 3 },
      { id: 2, name: 'Car', type: 'Loan', total: 0, interest: 0, monthlyMin: 0, monthlyActual: 0, dueDay: 9 },
    ]
    expect(debtsCsv(bills)).toBe(
      'Name,Type,Total,Interest\nVisa,Credit Card,"$1,234.50",19.99%\nCar,Loan,$0.00,N/A',
    )
  })

  it('holds only the header line and its line feed for no debts', () => {
    expect(debtsCsv([])).toBe('Name,Type,Total,Interest\n')
  })

  it.each([
    [0, '$0.00'],
    [-50, '$0.00'],
    [NaN, '$0.00'],
    [0.004, '"$0.00"'],
    [999, '"$999.00"'],
    [1e6, '"$1,000,000.00"'],
  ])('writes the total %d as %s', (total, field) => {
    expect(rowOf({ total })).toBe(`Loan,Other,${field},5%`)
  })

  it.each([
    [0, 'N/A'],
    [NaN, 'N/A'],
    [7, '7%'],
    [7.5, '7.5%'],
    [-2, '-2%'],
    [1e-7, '1e-7%'],
  ])('writes the interest %d as %s', (interest, field) => {
    expect(rowOf({ interest })).toBe(`Loan,Other,"$100.00",${field}`)
  })

  it.each([
    ['Visa, gold', '"Visa, gold"'],
    ['The "big" one', '"The ""big"" one"'],
    ['two\nlines', '"two\nlines"'],
    ['cr\rhere', '"cr\rhere"'],
    ["Mom's loan", "Mom's loan"],
    [' spaced ', ' spaced '],
    ['', ''],
  ])('keeps the columns of a name %j by writing %s', (name, field) => {
    expect(debtsCsv([debt({ name, type: name })])).toBe(
      `Name,Type,Total,Interest\n${field},${field},"$100.00",5%`,
    )
  })

  it('follows the order of the list it is given', () => {
    const names = debtsCsv([debt({ name: 'b' }), debt({ name: 'a' }), debt({ name: 'c' })])
      .split('\n')
      .slice(1)
      .map((line) => line.split(',')[0])
    expect(names).toEqual(['b', 'a', 'c'])
  })
})

describe('debtsCsv in another money format', () => {
  afterEach(() => setMoneySetting(defaultMoneySetting))

  // The layout and quoting stay; a money text of 0 that holds a comma is quoted, as it would
  // otherwise split the row.
  it.each([
    ['EUR', 'de-DE', 'Visa,Credit Card,"1.234,50\u00a0€",19.99%\nCar,Loan,"0,00\u00a0€",N/A'],
    ['GBP', 'en-GB', 'Visa,Credit Card,"£1,234.50",19.99%\nCar,Loan,£0.00,N/A'],
    ['INR', 'en-IN', 'Visa,Credit Card,"₹1,234.50",19.99%\nCar,Loan,₹0.00,N/A'],
  ])('writes the totals in %s/%s', (currency, locale, rows) => {
    setMoneySetting({ currency, locale })
    const bills = [
      { id: 1, name: 'Visa', type: 'Credit Card', total: 1234.5, interest: 19.99 },
      { id: 2, name: 'Car', type: 'Loan', total: 0, interest: 0 },
    ]
    expect(debtsCsv(bills)).toBe(`Name,Type,Total,Interest\n${rows}`)
  })
})
