// The page's road to the native planner and the debts' terms it plans under. Answers arrive
// as JSON text and leave here as objects; refusals are plain texts and pass through untouched,
// save "busy", which is retried.
import { Terms } from './backend'
import { retryBusy } from './busyRetry'
import { withSchedule } from '../helpers/planSeries'

function planner() {
  return globalThis.backend.plan.Planner
}

export async function fetchPlan(request) {
  return JSON.parse(await retryBusy(() => planner().Plan(JSON.stringify(request))))
}

// The plan with its schedule's balances alone, sent as each debt's series (helpers/planSeries.js).
export async function fetchPlanSeries(request) {
  return withSchedule(await fetchPlan({ ...request, schedule: 'series' }))
}

// The smallest monthly budget that is debt-free by `month` ("YYYY-MM"): { budget, an amount
// text, and stepsIgnored, true when the request's budget changes were left aside }.
export async function fetchBudgetFor(request, month) {
  const answer = await retryBusy(() => planner().BudgetFor(JSON.stringify(request), month))
  const { budget, stepsIgnored = false } = JSON.parse(answer)
  return { budget, stepsIgnored }
}

// The plan's payments as iCalendar text; `options` is { months, remindDays }.
export async function fetchCalendar(request, options) {
  return retryBusy(() => planner().Calendar(JSON.stringify(request), JSON.stringify(options)))
}

// Each debt's own terms, by debt id: { minimum, intro }, each part optional.
export async function readTerms() {
  return JSON.parse(await Terms.Read())
}

// Stores one debt's own terms ({} removes them); answers them as stored.
export async function saveTerms(debtId, terms) {
  return JSON.parse(await Terms.Save(debtId, JSON.stringify(terms)))
}

export async function readChoices() {
  return JSON.parse(await retryBusy(() => planner().ReadChoices()))
}

// The choices and the debts' terms, asked for as soon as the page's script starts (main.js),
// before the app has mounted: the first plan waits for them, and their answers are then taken
// before the debt list's, whose table takes a while to draw. Taken once (takeEarlyReads).
let earlyReads = null
export function readChoicesEarly() {
  const choices = readChoices()
  // The terms once the choices are read: reading them moves the terms an older file holds
  // to the debts.
  const terms = choices.then(readTerms, readTerms)
  // Refusals are handled where the reads are taken.
  choices.catch(() => {})
  terms.catch(() => {})
  earlyReads = { choices, terms }
}

// The reads readChoicesEarly started, or null when there are none (any more).
export function takeEarlyReads() {
  const reads = earlyReads
  earlyReads = null
  return reads
}

export async function saveChoices(choices) {
  await retryBusy(() => planner().SaveChoices(JSON.stringify(choices)))
}

// Keeps the plan for `request` as the plan in force: { kept, start, months, debtFree }.
export async function keepPlan(request) {
  return JSON.parse(await retryBusy(() => planner().Keep(JSON.stringify(request))))
}

// The plan in force against the ledger, or null when none was kept.
export async function fetchTrack() {
  return JSON.parse(await retryBusy(() => planner().Track()))
}
