// What the page says of a statement file before and after it is imported into a debt's
// ledger: its account, its lines' marks, the balances, the CSV columns, and the choices sent
// back. Amounts arrive as decimal texts.
import { dayText } from './ledger'
import { moneyText } from './numbers'
import { longDateText } from './progressText'

// The file types the reader knows, for the file picker.
export const STATEMENT_FILE_TYPES = '.ofx,.qfx,.qif,.csv'

// A file's bytes as base64, from the data URL the browser writes itself (far quicker than
// turning the bytes into a string on the page).
export function base64OfDataUrl(dataUrl) {
  const comma = dataUrl.indexOf(',')
  return comma === -1 ? '' : dataUrl.slice(comma + 1)
}

export function readFileBase64(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(base64OfDataUrl(String(reader.result)))
    reader.onerror = () => reject(new Error(`${file.name} could not be read.`))
    reader.readAsDataURL(file)
  })
}

const ACCOUNT_TYPES = { card: 'Card', bank: 'Account', 'credit line': 'Credit line', loan: 'Loan' }

// "Card ending 4444"; "Account" when the file names no type, the file's own words when it names
// no id.
export function accountText(account) {
  const what = ACCOUNT_TYPES[account.type] ?? 'Account'
  return account.lastFour ? `${what} ending ${account.lastFour}` : `${what} without a number`
}

// The account the answer's lines are of: the one chosen, else the first.
export function chosenAccount(answer) {
  const accounts = answer?.accounts ?? []
  const id = answer?.chosen?.account
  return accounts.find((account) => account.id === id) ?? accounts[0] ?? null
}

// A line's mark: '' for a new line, else why it is not posted.
export function statusText(status, balanceDate, near) {
  if (status === 'imported') return 'Already imported'
  if (status === 'zero') return 'Zero, not posted'
  if (status === 'counted') return balanceDate ? `Counted in the balance of ${dayText(balanceDate, near ?? balanceDate)}` : 'Counted in the balance'
  return ''
}

// A line's description: its name, with its memo when that says more.
export function lineDescription(line) {
  const name = line.name ?? ''
  const memo = line.memo ?? ''
  if (!memo || memo === name) return name
  return name ? `${name} (${memo})` : memo
}

// "Statement balance $1,523.47 on 31 December 2026"; '' when the file has no closing balance.
export function statementBalanceText(statement) {
  if (!statement) return ''
  return `Statement balance ${moneyText(Number(statement.balance))} on ${longDateText(statement.on)}`
}

// What the ledger will say once the new lines are posted.
export function afterText(after, newCount) {
  if (!after) return ''
  const owed = `${moneyText(Number(after.balance))} owed on ${longDateText(after.on)}`
  return newCount ? `After the import the ledger says ${owed}.` : `The ledger says ${owed}.`
}

const entriesText = (count) => (count === 1 ? '1 entry' : `${count} entries`)

// The Import button: "Import 6 entries", "Import 1 entry".
export function importButtonText(newCount) {
  return `Import ${entriesText(newCount ?? 0)}`
}

// The sentence once a file is imported: the balance as the statement says, or how far apart
// they are when the statement's balance is not the ledger's own sum of the lines.
export function importedText(name, answer) {
  const said = importedBalanceText(name, answer)
  return answer.started ? `${said} ${name}'s ledger now starts from this statement; the balance typed by hand is superseded.` : said
}

function importedBalanceText(name, answer) {
  const start = `Imported ${entriesText(answer.imported)} into ${name}`
  const balance = `balance ${moneyText(Number(answer.balance))} on ${longDateText(answer.on)}`
  const difference = Number(answer.difference ?? 0)
  if (!answer.statement) return `${start}; ${balance}.`
  if (!difference) return `${start}; ${balance}, as the statement says.`
  const gap = moneyText(Math.abs(difference))
  const way = difference > 0 ? 'more' : 'less'
  return `${start}; ${balance}, as the statement says: that is ${gap} ${way} than its lines add up to, ` +
    'counted as other changes.'
}

// The offer to start a debt's ledger from the file, and what taking it does.
export function startOfferText(name) {
  return `Start ${name}'s ledger from this statement`
}
export function startOfferDetail(offer, typedBalance) {
  const typed = typedBalance === undefined || typedBalance === null ? 'the balance typed by hand'
    : `the ${moneyText(Number(typedBalance))} typed by hand`
  return `Its balance becomes ${moneyText(Number(offer.balance))} on ${longDateText(offer.balanceDate)}, ` +
    `the balance the file implies, and every line is posted; ${typed} is superseded.`
}

// The CSV fields the columns give, in the order the dialog shows them.
export const CSV_FIELDS = Object.freeze([
  { key: 'date', label: 'Date column' },
  { key: 'description', label: 'Description column' },
  { key: 'memo', label: 'Memo column' },
  { key: 'type', label: 'Type column' },
  { key: 'amount', label: 'Amount column' },
  { key: 'debit', label: 'Debit column' },
  { key: 'credit', label: 'Credit column' },
])

// The choices of a column's select: every header cell by its index, and none.
export function columnItems(header) {
  return [{ title: 'None', value: -1 },
    ...header.map((name, index) => ({ title: name.trim() ? name : `Column ${index + 1}`, value: index }))]
}

// What the user has to choose before the lines can be read: '' when nothing.
export function csvMissingText(columns) {
  if (!columns) return ''
  const missing = []
  if (!(columns.date >= 0)) missing.push('the date')
  if (!(columns.amount >= 0) && !(columns.debit >= 0) && !(columns.credit >= 0)) missing.push('the amount')
  return missing.length ? `Choose the column of ${missing.join(' and of ')}.` : ''
}

// The choices sent with Read and Import: what the user chose in this dialog, and for Import
// also what the preview applied, so that what is posted is what was shown.
export function choicesToSend(picked, chosen = null) {
  const choices = {}
  for (const [key, value] of Object.entries(chosen ?? {})) {
    if (value !== null && value !== undefined) choices[key] = value
  }
  for (const [key, value] of Object.entries(picked)) {
    if (value !== undefined) choices[key] = value
  }
  return choices
}
