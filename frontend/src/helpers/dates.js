// Dates as people read them on the page, in one style: "4 February 2027", and "4 February"
// where the page leaves the year out because it is the current one. Dates travel as
// "YYYY-MM-DD" texts; the page never writes them that way.
export const monthNames = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December']

// "2027-01-02" -> "2 January 2027"; with `currentYear` (a number) equal to the date's year,
// "2 January".
export function dateText(date, currentYear) {
  const [year, month, day] = date.split('-').map(Number)
  const dayAndMonth = `${day} ${monthNames[month - 1]}`
  return year === currentYear ? dayAndMonth : `${dayAndMonth} ${year}`
}
