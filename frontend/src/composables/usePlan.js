// The payoff plan card's state: the user's choices (saved natively and restored at start),
// among them each debt's terms and the budget's changes, the native planner's latest answer,
// the solver, and the exports (the plan as CSV, its payments as a calendar).
import { computed, nextTick, onScopeDispose, ref, shallowRef, watch } from 'vue'
import {
  fetchBudgetFor, fetchCalendar, fetchPlan, fetchPlanSeries, fetchTrack, keepPlan, readChoices, readTerms, saveChoices,
  saveTerms,
} from '../services/planner'
import { fetchProgress } from '../services/payments'
import { firstMinimumCents, planCsv, strategies, toCents } from '../helpers/planText'
import { termsForm, termsFromForm } from '../helpers/planTerms'
import { defaultMoneySetting, moneyFormat, typedAmountText, typingText } from '../helpers/money'
import { download, savedText } from '../helpers/download'
import { onDataReplaced } from './useDataReplaced'

const saveDelayMs = 400

// A debt the planner can plan and that still owes something (amounts as the table reads them).
function owing(bill) {
  const amounts = [bill.total, bill.interest, bill.monthlyMin]
  return amounts.every(Number.isFinite) && bill.interest >= 0 && bill.monthlyMin >= 0 && toCents(bill.total) > 0
}

// `order` with the ids of debts no longer owing dropped and new ones added in table order.
function completeOrder(order, debts) {
  const ids = debts.map((debt) => debt.id)
  const kept = order.filter((id, at) => ids.includes(id) && order.indexOf(id) === at)
  return [...kept, ...ids.filter((id) => !kept.includes(id))]
}

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value)

function validTerms(saved) {
  if (!isObject(saved)) return {}
  return Object.fromEntries(Object.entries(saved).filter(([id, terms]) => /^\d+$/.test(id) && isObject(terms)))
}

// The page saves months as "YYYY-MM"; the planner dates a file of counted ones as it reads it.
const isMonth = (month) => typeof month === 'string' && /^\d{4}-\d{2}$/.test(month)

function validChoices(saved) {
  return {
    strategy: strategies.some((strategy) => strategy.value === saved.strategy) ? saved.strategy : 'avalanche',
    budget: typeof saved.budget === 'string' ? saved.budget : '',
    order: Array.isArray(saved.order) ? saved.order.filter(Number.isInteger) : [],
    extras: Array.isArray(saved.extras) ? saved.extras.filter((extra) => isMonth(extra?.month)) : [],
    terms: validTerms(saved.terms),
    budgetSteps: Array.isArray(saved.budgetSteps)
      ? saved.budgetSteps.filter((step) => isMonth(step?.month) && typeof step.budget === 'string')
      : [],
  }
}

// Each debt's own terms joined with the choice of leaving it out of the plan.
function joinedTerms(own, choices) {
  const joined = { ...own }
  for (const [id, set] of Object.entries(choices)) {
    if (set.leftOut) joined[id] = { ...joined[id], leftOut: true }
  }
  return joined
}

// Terms with nothing set are no terms.
function withoutEmpty(terms) {
  return Object.fromEntries(Object.entries(terms).filter(([, set]) => set.minimum || set.intro || set.leftOut))
}

// "2027-01": this month by the page's clock, the plan's first month.
export function currentMonth(now = new Date()) {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`
}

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

// `bills` is a getter of the table's debts; the plan reloads whenever they change.
export function usePlan(bills) {
  const strategy = ref('avalanche')
  const budget = ref('')  // '' asks for the default: the sum of the actual payments
  const order = ref([])
  const extras = ref([])
  const terms = ref({})  // by debt id: { minimum, intro, leftOut }, each part optional
  const budgetSteps = ref([])  // { month: 'YYYY-MM', budget }, in month order, months all different
  const answer = shallowRef(null)  // large and only ever replaced whole: no deep proxies
  const refusal = ref('')
  const solved = ref(null)
  const solveProblem = ref('')
  const calendarNote = ref('')
  const planSaved = ref('')
  const calendarProblem = ref('')
  const restored = ref(false)
  // The total owed at the end of each month with payments, drawn beside the plan; read again
  // whenever the debts change (a payment changes them), not on every new plan.
  const recorded = shallowRef(null)
  let latestProgress = 0
  async function readProgress() {
    const asked = ++latestProgress
    try {
      const progress = await fetchProgress()
      if (asked === latestProgress) recorded.value = progress
    } catch (error) {
      console.log('payments progress not read', error)
    }
  }

  // The plan in force against the ledger (null: none kept), read with the payments' progress.
  const tracked = shallowRef(null)
  const keepProblem = ref('')
  let latestTrack = 0
  async function readTrack() {
    const asked = ++latestTrack
    try {
      const track = await fetchTrack()
      if (asked === latestTrack) tracked.value = track
    } catch (error) {
      console.log('kept plan not read', error)
    }
  }
  async function keep() {
    try {
      await keepPlan(request())
      keepProblem.value = ''
    } catch (error) {
      keepProblem.value = String(error)
    }
    await readTrack()
  }

  const isLeftOut = (bill) => Boolean(terms.value[bill.id]?.leftOut)
  const owingDebts = computed(() => bills().filter((bill) => owing(bill) && !isLeftOut(bill)))
  const leftOutDebts = computed(() => bills().filter(isLeftOut))
  // The first month's minimums: the least budget the planner takes.
  const minimums = computed(() => owingDebts.value
    .reduce((sum, bill) => sum + firstMinimumCents(bill, terms.value[bill.id]), 0) / 100)
  const budgetRange = computed(() => ({ min: minimums.value, max: Math.max(3 * minimums.value, minimums.value + 100) }))
  const orderedDebts = computed(() => {
    const debts = owingDebts.value
    return completeOrder(order.value, debts).map((id) => debts.find((debt) => debt.id === id))
  })
  // The budget in use: the user's, or the default the planner answered with.
  const budgetShown = computed(() => typingText(budget.value || answer.value?.budget || ''))

  // Amounts go as the planner reads them: a comma-decimal format's "1234,50" as 1234.50.
  function request() {
    const asked = {
      strategy: strategy.value, budget: typedAmountText(budget.value), extras: extras.value, start: currentMonth(),
    }
    if (strategy.value === 'custom') asked.order = orderedDebts.value.map((debt) => debt.id)
    if (Object.keys(terms.value).length) asked.terms = terms.value
    if (budgetSteps.value.length) asked.budgetSteps = budgetSteps.value
    return asked
  }

  // The choices keep which debts are left out, of stored debts only: those of a debt since
  // deleted are not saved again. (Until the debts have been read there is nothing to tell
  // them by.) A debt's own terms are kept with the debt.
  function keptTerms() {
    const ids = new Set(bills().map((bill) => String(bill.id)))
    return Object.fromEntries(Object.entries(terms.value)
      .filter(([id, set]) => set.leftOut && (!ids.size || ids.has(id))).map(([id]) => [id, { leftOut: true }]))
  }

  // One question at a time; changes made meanwhile are asked about once it is answered,
  // so a moving slider never piles up calls and the last answer always wins.
  let asking = false
  let askAgain = false
  async function reload() {
    askAgain = true
    if (asking) return
    asking = true
    while (askAgain) {
      askAgain = false
      try {
        // The card shows balances only; the payments and interest of every month are
        // fetched when the plan is exported.
        answer.value = await fetchPlanSeries(request())
        refusal.value = ''
      } catch (error) {
        answer.value = null
        refusal.value = String(error)
      }
    }
    asking = false
  }

  let saveTimer = null
  let pendingSave = null
  function saveSoon() {
    clearTimeout(saveTimer)
    const choices = {
      strategy: strategy.value, budget: typedAmountText(budget.value), order: order.value, extras: extras.value,
      terms: keptTerms(), budgetSteps: budgetSteps.value,
    }
    pendingSave = () => {
      pendingSave = null
      saveChoices(choices).catch((error) => console.log('plan choices not saved', error))
    }
    saveTimer = setTimeout(pendingSave, saveDelayMs)
  }
  // A change not saved yet when the card goes (the window closing) is saved at once.
  onScopeDispose(() => {
    clearTimeout(saveTimer)
    pendingSave?.()
  })

  async function start() {
    // Choices read anew (after a restore or an import) are not saved back over the file.
    clearTimeout(saveTimer)
    pendingSave = null
    restored.value = false
    try {
      // The choices first: reading them moves the terms an older file holds to the debts.
      const saved = validChoices(await readChoices())
      const own = validTerms(await readTerms().catch((error) => {
        console.log('debt terms not read', error)
        return {}
      }))
      strategy.value = saved.strategy
      budget.value = saved.budget
      order.value = saved.order
      extras.value = saved.extras
      terms.value = joinedTerms(own, saved.terms)
      budgetSteps.value = saved.budgetSteps
    } catch (error) {
      console.log('plan choices not read', error)
    }
    await nextTick()  // the choices' watcher has seen them, as read rather than changed
    restored.value = true
    readProgress()
    readTrack()
    await reload()
  }

  onDataReplaced(start)

  // Each choice is replaced whole when it changes: a budget step need not walk every debt's terms.
  watch([strategy, budget, order, extras, terms, budgetSteps], () => {
    if (!restored.value) return
    saveSoon()
    reload()
  })
  watch(bills, () => {
    if (!restored.value) return
    readProgress()
    readTrack()
    reload()
  }, { deep: true })

  function setBudget(amount) {
    budget.value = typeof amount === 'number' ? (Math.round(amount * 100) / 100).toFixed(2) : String(amount ?? '')
  }

  function move(index, step) {
    const ids = orderedDebts.value.map((debt) => debt.id)
    const to = index + step
    if (to < 0 || to >= ids.length) return
    ;[ids[index], ids[to]] = [ids[to], ids[index]]
    order.value = ids
  }

  function addExtra(month, amount) {
    extras.value = [...extras.value, { month, amount: typedAmountText(amount) }]
  }

  function removeExtra(index) {
    extras.value = extras.value.filter((_, at) => at !== index)
  }

  // `set` replaces the debt's terms whole; empty terms remove them. Its minimum and intro are
  // the debt's own, stored with it; whether it is left out is a choice of the plan.
  const termsProblem = ref('')
  async function setTerms(id, set) {
    const { [id]: before = {}, ...others } = terms.value
    terms.value = withoutEmpty({ ...others, [id]: set })
    // Compared as the dialog writes them, so that a dialog saved unchanged stores nothing.
    const own = (part) => JSON.stringify(termsFromForm(termsForm({ minimum: part.minimum, intro: part.intro })))
    if (own(before) === own(set)) return
    try {
      const { leftOut: _, ...stored } = set
      await saveTerms(id, stored)
      termsProblem.value = ''
    } catch (error) {
      termsProblem.value = String(error)
    }
  }

  function bringBack(id) {
    const { leftOut: _, ...rest } = terms.value[id] ?? {}
    setTerms(id, rest)
  }

  // A change in a month that already has one replaces it.
  function addBudgetStep(month, amount) {
    const kept = budgetSteps.value.filter((step) => step.month !== month)
    budgetSteps.value = [...kept, { month, budget: typedAmountText(amount) }].sort((a, b) => a.month.localeCompare(b.month))
  }

  function removeBudgetStep(index) {
    budgetSteps.value = budgetSteps.value.filter((_, at) => at !== index)
  }

  async function solve(month) {
    solved.value = null
    solveProblem.value = ''
    try {
      solved.value = { month, ...await fetchBudgetFor(request(), month) }
    } catch (error) {
      solveProblem.value = String(error)
    }
  }

  function useSolvedBudget() {
    if (solved.value) budget.value = solved.value.budget
  }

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

  return {
    strategy, budget, order, extras, terms, termsProblem, budgetSteps, answer, recorded, tracked, keep, keepProblem, refusal,
    solved, solveProblem, calendarNote,
    calendarProblem, minimums, budgetRange, orderedDebts, leftOutDebts, budgetShown, start, reload, setBudget, move,
    addExtra, removeExtra, setTerms, bringBack, addBudgetStep, removeBudgetStep, solve, useSolvedBudget, exportPlan,
    exportCalendar, planSaved,
  }
}
