// The page's CSV files: the one way a field is written, and the debts.csv text: header, one
// line per debt in list order, line feeds between lines and none after the last. Totals are in
// the user's money format (US dollars in en-US unless it was changed).
import { moneyText, numberText } from './numbers'

const header = 'Name,Type,Total,Interest'

// RFC 4180: a field holding a separator, a quote or a line break would shift or split the
// row, so only those are quoted (quotes doubled); every other field is written as it is.
export function csvField(value) {
  const text = String(value ?? '')
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text
}

// A total above 0 is its money text between double quotes; any other is the money text of 0,
// bare ("$0.00") unless it holds a comma ("0,00 €"), which would split the row: then quoted.
function totalField(total) {
  return total > 0 ? `"${moneyText(total)}"` : csvField(moneyText(0))
}

function interestField(interest) {
  return typeof interest === 'number' && interest !== 0 && !Number.isNaN(interest)
    ? `${numberText(interest)}%`
    : 'N/A'
}

export function debtsCsv(bills) {
  const lines = bills.map((bill) =>
    [csvField(bill.name), csvField(bill.type), totalField(bill.total), interestField(bill.interest)].join(','),
  )
  return `${header}\n${lines.join('\n')}`
}
