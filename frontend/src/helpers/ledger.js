// What the page says of ledger entries: their kinds, the interest since a balance was known,
// and what an entry does to the balance. Amounts are texts or numbers; sums are in cents.
import { typedAmountText } from './money'
import { moneyText, parseLeadingNumber } from './numbers'
import { toCents } from './planText'
import { dateText } from './dates'

const KIND_TITLES = {
  payment: 'Payment', charge: 'Charge', statement: 'Statement', correction: 'Correction', interest: 'Interest',
}

export function kindTitle(kind) {
  return KIND_TITLES[kind] ?? kind
}

// "15 January", with the year when it is not the year of `on` (both YYYY-MM-DD).
export function dayText(date, on = date) {
  return dateText(date, Number(on.slice(0, 4)))
}

// The Record payment dialog's offer for a date before the balance date of a debt without
// entries: "Count $4,000.00 as the balance on 28 December".
export function moveBalanceText({ balance, on }) {
  return `Count ${moneyText(Number(balance))} as the balance on ${dayText(on)}`
}

const daysText = (days) => (days === 1 ? '1 day' : `${days} days`)

// The interest field's label: "Interest since 15 January (31 days)"; a balance not dated yet
// earns none before its first entry.
export function interestLabel(estimate, on) {
  if (!estimate) return 'Interest'
  if (!estimate.from) return 'Interest (none before the first entry)'
  return `Interest since ${dayText(estimate.from, on)} (${daysText(estimate.days)})`
}

// What the user typed, read as the native side will read it (a comma decimal in such a format).
const centsOf = (text) => {
  const value = parseLeadingNumber(typedAmountText(text))
  return Number.isFinite(value) ? toCents(value) : null
}
const centsMoney = (cents) => moneyText(cents / 100)

// What an entry of `kind` does to the balance of `estimate`, in one sentence; '' while a field
// it needs is not a number. `interest` is the payment's own, else the estimate's.
export function effectText(kind, estimate, { amount, interest, balance }) {
  if (!estimate) return ''
  const before = toCents(estimate.balance)
  const added = kind === 'payment' ? centsOf(interest) : toCents(estimate.interest)
  if (kind === 'statement') {
    const shown = centsOf(balance)
    if (shown === null) return ''
    const other = shown - before - added
    const interestPart = added ? `${centsMoney(added)} of interest and ` : ''
    return `${interestPart}${centsMoney(other)} of other changes; ${centsMoney(shown)} owed after it`
  }
  const paid = centsOf(amount)
  if (paid === null || added === null) return ''
  if (kind === 'charge') {
    const interestPart = added ? ` and ${centsMoney(added)} of interest` : ''
    return `${centsMoney(paid)} added${interestPart}; ${centsMoney(before + added + paid)} owed after it`
  }
  const principal = paid - added
  const part = principal >= 0 ? `${centsMoney(principal)} off the balance` : `${centsMoney(-principal)} added to the balance`
  return `${part}; ${centsMoney(before + added - paid)} owed after it`
}

// The entry the page sends for a dialog's fields, amounts as decimals the native side reads.
export function entryOf(form) {
  const entry = { kind: form.kind, debtId: form.debtId, on: form.on }
  const amount = typedAmountText(form.amount)
  if (form.kind === 'statement') entry.balance = amount
  else entry.amount = amount
  if (form.kind === 'payment') entry.interest = typedAmountText(form.interest)
  if (form.note) entry.note = form.note
  return entry
}

// "Statement of 31 December 2026, 6 entries": the heading of an import's lines.
export function importGroupText(origin) {
  const entries = origin.entries === 1 ? '1 entry' : `${origin.entries} entries`
  return `Statement of ${dateText(origin.on)}, ${entries}`
}

// The rows of a ledger list, newest first: each entry, and before each run of entries from one
// import a heading for it ({ heading, key }); an entry is { entry, key }.
export function groupedLedgerRows(entries) {
  const rows = []
  let group = null
  for (const entry of entries) {
    const id = entry.import?.id ?? null
    if (id !== null && id !== group) rows.push({ heading: importGroupText(entry.import), key: `import-${id}-${entry.id}` })
    group = id
    rows.push({ entry, key: `entry-${entry.id}` })
  }
  return rows
}
