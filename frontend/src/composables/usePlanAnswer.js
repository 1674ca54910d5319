// The native planner's latest answer to the plan's choices (or its refusal), the budgets the
// slider offers, and the budget that makes one debt-free by a chosen month.
import { computed, ref, shallowRef } from 'vue'
import { fetchBudgetFor, fetchPlan, fetchPlanSeries, fetchPlansSeries } from '../services/planner'
import { typingText } from '../helpers/money'

// The largest amount the planner reads.
const largestBudget = '100000000000.00'

// While the slider is in use the plans at the budgets this many slider steps (of 1) either
// side of the one shown are asked for in one call, and a step that lands on one draws it at
// once, in the key's own task: an answer asked at the key comes only after the next frame.
// They are asked again once a budget within `nearbyMargin` steps is missing.
const nearbySteps = 8
const nearbyMargin = 5

// The question without its budget: the plans kept for the slider are for this one alone.
function questionKey(request) {
  const { budget: _, ...rest } = request
  return JSON.stringify(rest)
}

const budgetKey = (budget) => (budget === '' || !Number.isFinite(Number(budget)) ? null : Number(budget).toFixed(2))

// `choices` is a usePlanChoices().
export function usePlanAnswer(choices) {
  const answer = shallowRef(null)  // large and only ever replaced whole: no deep proxies
  const refusal = ref('')
  // The first month's minimums, the least budget the planner takes, as it last answered them.
  const minimums = ref(0)
  const budgetRange = computed(() => ({ min: minimums.value, max: Math.max(3 * minimums.value, minimums.value + 100) }))
  // The budget in use: the user's, or the default the planner answered with.
  const budgetShown = computed(() => typingText(choices.budget.value || answer.value?.budget || ''))

  function takeMinimums(planned) {
    const given = planned.firstMonth?.minimums
    if (given !== undefined) minimums.value = Number(given)
  }

  // A refused budget still leaves the slider its range: the same question at the largest
  // budget the planner reads (and no budget changes) answers the minimums.
  async function readMinimums() {
    try {
      takeMinimums(await fetchPlan({ ...choices.request(), budget: largestBudget, budgetSteps: [], schedule: 'series' }))
    } catch {
      // Refused at any budget (an order or terms it cannot plan): the range stays as it was.
    }
  }

  // The slider's plans: by budget ("1234.00"; null where the planner refused it), for the
  // question `key` only and the debts as they were (forgetNearby when they change).
  let nearby = { key: '', plans: new Map() }
  let sliding = false
  let askingNearby = false
  function forgetNearby() {
    nearby = { key: '', plans: new Map() }
  }
  function nearbyPlan(request) {
    const budget = budgetKey(request.budget)
    return budget && nearby.key === questionKey(request) ? nearby.plans.get(budget) : undefined
  }
  async function askNearby() {
    if (!sliding || askingNearby || !answer.value) return
    const request = choices.request()
    const key = questionKey(request)
    const centre = Number(budgetKey(request.budget || answer.value.budget))
    if (key !== nearby.key) nearby = { key, plans: new Map() }
    const into = nearby  // replaced when the debts change meanwhile
    const { min, max } = budgetRange.value
    const around = (steps) => {
      const budgets = []
      for (let step = -steps; step <= steps; step++) {
        const budget = centre + step
        if (budget >= min && budget <= max) budgets.push(budget.toFixed(2))
      }
      return budgets
    }
    if (around(nearbyMargin).every((budget) => nearby.plans.has(budget))) return
    const wanted = around(nearbySteps).filter((budget) => !nearby.plans.has(budget))
    askingNearby = true
    try {
      const plans = await fetchPlansSeries(request, wanted)
      if (nearby !== into) return
      // Only those around the budget shown are kept.
      for (const budget of nearby.plans.keys()) {
        if (Math.abs(Number(budget) - centre) > 2 * nearbySteps) nearby.plans.delete(budget)
      }
      plans.forEach((plan, at) => nearby.plans.set(wanted[at], plan))
    } catch {
      // Nothing kept: steps ask one at a time, as without the slider.
      return
    } finally {
      askingNearby = false
    }
    askNearby()  // the slider may have moved on meanwhile
  }
  // Focus or a pointer on the slider: its neighbours are asked for; they are forgotten once
  // it is left.
  function slide(inUse) {
    sliding = inUse
    if (inUse) askNearby()
    else forgetNearby()
  }

  // One question at a time; changes made meanwhile are asked about once it is answered,
  // so a moving slider never piles up calls and the last answer always wins. A question the
  // slider's plans answer is shown at once, and an answer to an older one is then dropped.
  let asking = false
  let askAgain = false
  let questions = 0
  let answeredAt = 0  // the question last answered from the slider's plans
  async function reload() {
    const question = ++questions
    const kept = nearbyPlan(choices.request())
    if (kept) {
      answeredAt = question
      askAgain = false
      answer.value = kept
      refusal.value = ''
      takeMinimums(kept)
      askNearby()
      return
    }
    askAgain = true
    if (asking) return
    asking = true
    while (askAgain) {
      askAgain = false
      const asked = questions
      try {
        // The card shows balances only; the payments and interest of every month are
        // fetched when the plan is exported.
        const planned = await fetchPlanSeries(choices.request())
        if (asked < answeredAt) continue
        answer.value = planned
        refusal.value = ''
        takeMinimums(planned)
      } catch (error) {
        if (asked < answeredAt) continue
        answer.value = null
        refusal.value = String(error)
        await readMinimums()
      }
    }
    asking = false
    askNearby()
  }

  const solved = ref(null)
  const solveProblem = ref('')
  async function solve(month) {
    solved.value = null
    solveProblem.value = ''
    try {
      solved.value = { month, ...await fetchBudgetFor(choices.request(), month) }
    } catch (error) {
      solveProblem.value = String(error)
    }
  }

  function useSolvedBudget() {
    if (solved.value) choices.budget.value = solved.value.budget
  }

  return { answer, refusal, budgetRange, budgetShown, reload, slide, forgetNearby, solved, solveProblem, solve, useSolvedBudget }
}
