// The plan card's answer while the budget moves: the planner sends each debt's balances as a
// series of whole cents that ends the month the debt is paid off, a fifth of the text of a
// schedule of every debt's every month. Here it becomes the schedule the card reads
// ({ month, date, balances }, balances as numbers), without going back over the text.
// "2027-01" plus `months` months.
export function monthAfter(start, months) {
  const [year, month] = start.split('-').map(Number)
  const index = year * 12 + month - 1 + months
  return `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}`
}

export function withSchedule(answer) {
  const { series, ...rest } = answer
  if (!series) return answer
  const schedule = []
  for (let at = 0; at < series.months; at++) {
    const balances = series.balances.map((cents) => (at < cents.length ? cents[at] / 100 : 0))
    schedule.push({ month: at + 1, date: monthAfter(answer.start, at), balances })
  }
  return { ...rest, schedule }
}
