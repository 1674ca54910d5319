// The plan's exports: debt-plan.csv with every month's payments and interest, and the
// payments as a calendar, each with the line on where the window saved it.
import { ref } from 'vue'
import { fetchCalendar, fetchPlan } from '../services/planner'
import { planCsv } from '../helpers/planText'
import { defaultMoneySetting, moneyFormat } from '../helpers/money'
import { download, savedText } from '../helpers/download'

// How many payments a calendar export holds, and how many debts it left out for want of a
// due day (the calendar's own count); where the window saved it (`outcome`, see download()),
// why it could not, or nothing when the user cancelled.
export function calendarSummary(text, outcome) {
  if (outcome === null || outcome?.saved === false) return savedText(outcome)
  const events = text.match(/^BEGIN:VEVENT\r?$/gm)?.length ?? 0
  const leftOut = Number(text.match(/^X-TALLOWIN-LEFT-OUT:(\d+)\r?$/m)?.[1] ?? 0)
  const where = outcome ? `${outcome.file} to ${outcome.folder}` : 'debt-payments.ics'
  const saved = `Saved ${where} with ${events === 1 ? '1 payment' : `${events} payments`}.`
  if (leftOut === 0) return saved
  return `${saved} ${leftOut === 1 ? '1 debt has' : `${leftOut} debts have`} no due day and ${leftOut === 1 ? 'is' : 'are'} left out.`
}

// `request` is a getter of the plan's question; `answer` and `refusal` are the plan's (a
// refused export is said where a refused plan is).
export function usePlanExports(request, answer, refusal) {
  const calendarNote = ref('')
  const planSaved = ref('')
  const calendarProblem = ref('')

  async function exportPlan() {
    if (!answer.value) return
    planSaved.value = ''
    try {
      planSaved.value = savedText(await download(planCsv(await fetchPlan(request())), 'debt-plan.csv'))
    } catch (error) {
      refusal.value = String(error)
    }
  }

  // The calendar of the plan as it is on screen; `options` is { months, remindDays }, to
  // which the money format is added when it is not the planner's own US dollars. A refusal
  // (such as options out of range) is shown under the options.
  async function exportCalendar(options) {
    if (!answer.value) return
    calendarNote.value = ''
    calendarProblem.value = ''
    const money = moneyFormat()
    const usDollars = money.currency === defaultMoneySetting.currency && money.locale === defaultMoneySetting.locale
    try {
      const text = await fetchCalendar(request(), usDollars ? options : { ...options, money: money.pattern })
      calendarNote.value = calendarSummary(text, await download(text, 'debt-payments.ics', 'text/calendar'))
    } catch (error) {
      calendarProblem.value = String(error)
    }
  }

  return { calendarNote, calendarProblem, planSaved, exportPlan, exportCalendar }
}
