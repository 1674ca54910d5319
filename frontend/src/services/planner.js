// The page's road to the native planner and the debts' terms it plans under. Answers arrive
// as JSON text and leave here as objects; refusals are plain texts and pass through untouched.
import { Terms } from './backend'

function planner() {
  return globalThis.backend.plan.Planner
}

export async function fetchPlan(request) {
  return JSON.parse(await planner().Plan(JSON.stringify(request)))
}

// The smallest monthly budget that is debt-free by `month` ("YYYY-MM"): { budget, an amount
// text, and stepsIgnored, true when the request's budget changes were left aside }.
export async function fetchBudgetFor(request, month) {
  const { budget, stepsIgnored = false } = JSON.parse(await planner().BudgetFor(JSON.stringify(request), month))
  return { budget, stepsIgnored }
}

// The plan's payments as iCalendar text; `options` is { months, remindDays }.
export async function fetchCalendar(request, options) {
  return planner().Calendar(JSON.stringify(request), JSON.stringify(options))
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
  return JSON.parse(await planner().ReadChoices())
}

export async function saveChoices(choices) {
  await planner().SaveChoices(JSON.stringify(choices))
}

// Keeps the plan for `request` as the plan in force: { kept, start, months, debtFree }.
export async function keepPlan(request) {
  return JSON.parse(await planner().Keep(JSON.stringify(request)))
}

// The plan in force against the ledger, or null when none was kept.
export async function fetchTrack() {
  return JSON.parse(await planner().Track())
}
