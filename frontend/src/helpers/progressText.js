// The kept plan's progress in words, from the planner's Track answer.
import { monthTitle, toCents } from './planText'
import { moneyText } from './numbers'

const monthNames = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December']

// "2027-01-02" -> "2 January 2027".
export function longDateText(date) {
  const [year, month, day] = date.split('-').map(Number)
  return `${day} ${monthNames[month - 1]} ${year}`
}

const centsMoney = (cents) => moneyText(cents / 100)

// The sentence at the top of the panel: this month's planned balance less what is owed, as
// "ahead" or "behind"; while a payment the plan makes this month is still to record, the
// comparison is with the plan after this month's payments, and says so.
export function progressSentence(track) {
  const kept = longDateText(track.kept)
  const current = track.months[track.months.length - 1]
  if (!current) return `The plan you kept on ${kept} starts in ${monthTitle(track.start)}.`
  const ahead = toCents(current.planned) - toCents(current.owed)
  const pending = track.toRecord > 0 ? ' after this month\'s payments' : ''
  if (ahead === 0) return `On the plan you kept on ${kept}${pending}.`
  const by = centsMoney(Math.abs(ahead))
  return `${by} ${ahead > 0 ? 'ahead of' : 'behind'} the plan you kept on ${kept}${pending}.`
}

// One row per debt of the kept plan: the share paid off for its bar, and its figures.
export function progressDebtRows(track) {
  return track.debts.map((debt) => ({
    id: debt.id,
    name: debt.name,
    paidOff: Number(debt.paidOff),
    paidOffText: `${debt.paidOff}% paid off`,
    balance: `Owed ${centsMoney(toCents(debt.balance))}`,
    expected: `the kept plan expected ${centsMoney(toCents(debt.planned))} by now`,
  }))
}

// The chart's table view: a row per month.
export function progressMonthRows(track) {
  return track.months.map((month) => ({
    month: monthTitle(month.month),
    planned: centsMoney(toCents(month.planned)),
    owed: centsMoney(toCents(month.owed)),
  }))
}

// The words the chart stands for, for those who cannot see it.
export function progressChartLabel(track) {
  return `Chart of the total owed by month, by the plan you kept and as recorded. ${progressSentence(track)}`
}
