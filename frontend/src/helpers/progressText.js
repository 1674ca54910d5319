// The kept plan's progress in words, from the planner's Track answer.
import { monthTitle, toCents } from './planText'
import { moneyText } from './numbers'
import { percentText } from './money'
import { dateText } from './dates'

// "2027-01-02" -> "2 January 2027".
export function longDateText(date) {
  return dateText(date)
}

const centsMoney = (cents) => moneyText(cents / 100)

// The sentence at the top of the panel compares months the plan has run through: none in its
// first month; later the end of the last one, its planned balance less what was owed then.
export function progressSentence(track) {
  const kept = longDateText(track.kept)
  if (!track.months.length) return `The plan you kept on ${kept} starts in ${monthTitle(track.start)}.`
  const completed = track.completed
  if (!completed) return `On track: the plan you kept on ${kept} starts this month.`
  const ahead = toCents(completed.planned) - toCents(completed.owed)
  const end = ` (end of ${monthTitle(completed.month).split(' ')[0]})`
  if (ahead === 0) return `On the plan you kept on ${kept}${end}.`
  return `${centsMoney(Math.abs(ahead))} ${ahead > 0 ? 'ahead of' : 'behind'} the plan you kept on ${kept}${end}.`
}

// Under it, this month's payments of the kept plan: "This month: 2 of 5 payments recorded,
// $450.00 of $1,020.00."; nothing when the plan makes none this month.
export function thisMonthText(track) {
  const month = track.thisMonth
  if (!month || month.payments === 0) return ''
  const payments = month.payments === 1 ? 'payment' : 'payments'
  return `This month: ${month.recorded} of ${month.payments} ${payments} recorded, ` +
    `${centsMoney(toCents(month.paid))} of ${centsMoney(toCents(month.planned))}.`
}

// One row per debt of the kept plan: the share paid off for its bar, and its figures.
export function progressDebtRows(track) {
  return track.debts.map((debt) => ({
    id: debt.id,
    name: debt.name,
    paidOff: Number(debt.paidOff),
    paidOffText: `${percentText(debt.paidOff)} paid off`,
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
