// The payoff plan in words and as a CSV file: the card's sentences, its tables' cells and
// the debt-plan.csv text, all from the native planner's answer.
import { csvField } from './csv'
import { defaultMoneySetting, moneyFormat } from './money'
import { moneyText } from './numbers'
import { dateText, monthNames } from './dates'

export const strategies = [
  { value: 'avalanche', title: 'Avalanche', about: 'Pays the debt with the highest rate first: the least interest in all.' },
  { value: 'snowball', title: 'Snowball', about: 'Pays the smallest balance first: a debt is gone soonest.' },
  { value: 'interest', title: 'Highest interest', about: 'Pays the debt that costs the most interest each month first.' },
  { value: 'custom', title: 'Custom', about: 'Pays the debts in the order you set below.' },
]

const baselineTitles = { minimums: 'Minimums only', current: 'Current payments' }

export function strategyTitle(name) {
  return strategies.find((strategy) => strategy.value === name)?.title ?? baselineTitles[name] ?? name
}


// "2031-06" -> "June 2031".
export function monthTitle(month) {
  const [year, number] = month.split('-')
  return `${monthNames[Number(number) - 1]} ${year}`
}

// A day of the month shown, so without its year: "2028-02-29" -> "29 February"; no date ->
// "no due day".
export function dueDayText(date) {
  if (!date) return 'no due day'
  return dateText(date, Number(date.slice(0, 4)))
}

// "2031-06" six months on is "2031-12"; `offset` may be negative.
export function monthAfter(month, offset) {
  const [year, number] = month.split('-').map(Number)
  const index = year * 12 + number - 1 + offset
  return `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}`
}

export function paymentsText(count) {
  return count === 1 ? '1 payment' : `${count} payments`
}

function monthsText(count) {
  return count === 1 ? '1 month' : `${count} months`
}

// The amount texts of the answer are exact decimals; cents keep sums exact.
export function toCents(amount) {
  return Math.round(Number(amount) * 100)
}

const centsMoney = (cents) => moneyText(cents / 100)

// How the plan compares with one baseline, as the end of a sentence.
function savingText(plan, baseline, against) {
  if (baseline.months === null) {
    return `${against.toLowerCase()} does not pay everything off within 100 years`
  }
  const interest = toCents(baseline.interest) - toCents(plan.interest)
  const months = baseline.months - plan.months
  let interestPart = 'costs the same interest'
  if (interest > 0) interestPart = `saves ${centsMoney(interest)} of interest`
  if (interest < 0) interestPart = `costs ${centsMoney(-interest)} more interest`
  let monthsPart = 'in the same month'
  if (months > 0) monthsPart = `${monthsText(months)} sooner`
  if (months < 0) monthsPart = `${monthsText(-months)} later`
  return `against ${against.toLowerCase()} it ${interestPart} and is paid off ${monthsPart}`
}

// The plan's summary in words: when, how many payments, the interest, and the savings
// against paying only the minimums and paying as today.
export function summaryText(answer) {
  const { plan, compare } = answer
  if (plan.months === null) {
    return `At ${centsMoney(toCents(answer.budget))} a month the debts are not paid off within 100 years.`
  }
  if (plan.months === 0) return 'Nothing is owed: you are debt-free already.'
  const when = `You are debt-free in ${monthTitle(plan.debtFree)} after ${paymentsText(plan.months)}, ` +
    `paying ${centsMoney(toCents(plan.interest))} in interest.`
  const minimums = savingText(plan, compare.minimums, 'Paying only the minimums')
  const current = savingText(plan, compare.current, 'Paying as today')
  return `${when} ${capitalised(minimums)}; ${current}.`
}

function capitalised(text) {
  return text[0].toUpperCase() + text.slice(1)
}

export function debtFreeText(summary) {
  if (summary.months === null) return 'Not within 100 years'
  if (summary.months === 0) return 'Already'
  return monthTitle(summary.debtFree)
}

export const neverPaidOff = 'Never paid off'

// One row per compared way of paying, the strategies first, then the baselines.
export function compareRows(answer) {
  const names = ['avalanche', 'snowball', 'interest', 'custom', 'minimums', 'current']
  return names.filter((name) => answer.compare[name]).map((name) => {
    const summary = answer.compare[name]
    return {
      name,
      title: strategyTitle(name),
      chosen: name === answer.strategy,
      debtFree: debtFreeText(summary),
      payments: summary.months === null ? '—' : String(summary.months),
      // A run that never pays off has no interest sum worth reading: it grows for a century.
      interest: summary.months === null ? neverPaidOff : centsMoney(toCents(summary.interest)),
    }
  })
}

// "7 years 4 months", "1 year", "5 months".
export function durationText(months) {
  const years = Math.floor(months / 12)
  const parts = []
  if (years) parts.push(years === 1 ? '1 year' : `${years} years`)
  if (months % 12 || !years) parts.push(monthsText(months % 12))
  return parts.join(' ')
}

// The two figures a card statement shows, for a debt still owing: paying only the minimum,
// and the payment that clears it in 36 months.
export function statementTexts(debt) {
  if (!debt.minimumsOnly || !debt.in36 || debt.payoffMonth === 0) return []
  const { months, paid } = debt.minimumsOnly
  const minimumsOnly = months === null
    ? `Minimums only: ${neverPaidOff}, ${centsMoney(toCents(paid))} paid within 100 years`
    : `Minimums only: ${durationText(months)}, ${centsMoney(toCents(paid))}`
  const in36 = `Clear in 36 months: ${centsMoney(toCents(debt.in36.payment))} a month, ` +
    `${centsMoney(toCents(debt.in36.paid))}`
  return [minimumsOnly, in36]
}

// The per-debt rows: rank, payoff month in words, interest, the statement's figures and the
// warnings about the debt.
export function debtRows(answer) {
  return answer.debts.map((debt) => ({
    id: debt.id,
    name: debt.name,
    rank: debt.rank === null ? '—' : String(debt.rank),
    payoff: payoffText(answer.start, debt.payoffMonth),
    interest: debt.payoffMonth === null ? neverPaidOff : centsMoney(toCents(debt.interest)),
    statement: statementTexts(debt),
    warnings: answer.warnings.filter((warning) => warning.id === debt.id).map((warning) => warning.text),
  }))
}

// The warnings about the plan as a whole (a budget short of later months' minimums).
export function planWarnings(answer) {
  return answer.warnings.filter((warning) => warning.id === undefined).map((warning) => warning.text)
}

// "From payment 7: $1,200.00".
export function budgetStepText(step) {
  return `From ${monthTitle(step.month)}: ${moneyText(Number(step.budget))}`
}

function payoffText(start, month) {
  if (month === null) return 'Not within 100 years'
  if (month === 0) return 'Paid already'
  return `${monthTitle(monthAfter(start, month - 1))} (payment ${month})`
}

// The words the chart stands for, for those who cannot see it.
export function chartLabel(answer) {
  return `Chart of each debt's balance month by month. ${summaryText(answer)}`
}

// The header of an amount column in the plain CSV files: the amounts are plain decimals, and
// a currency other than the US dollars they have always been is named: "Payment (EUR)".
export function amountHeader(title) {
  const { currency } = moneyFormat()
  return currency === defaultMoneySetting.currency ? title : `${title} (${currency})`
}

// debt-plan.csv: a header, then one row per month and debt, lines ended by CRLF.
export function planCsv(answer) {
  const lines = [['Month', 'Date', 'Debt', ...['Payment', 'Interest', 'Balance'].map(amountHeader)]]
  for (const month of answer.schedule) {
    answer.debts.forEach((debt, i) => {
      lines.push([month.month, month.date, debt.name, month.payments[i], month.interest[i], month.balances[i]])
    })
  }
  return lines.map((fields) => `${fields.map(csvField).join(',')}\r\n`).join('')
}
