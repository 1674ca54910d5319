// The native planner's latest answer to the plan's choices (or its refusal), the budgets the
// slider offers, and the budget that makes one debt-free by a chosen month.
import { computed, ref, shallowRef } from 'vue'
import { fetchBudgetFor, fetchPlan, fetchPlanSeries } from '../services/planner'
import { typingText } from '../helpers/money'

// The largest amount the planner reads.
const largestBudget = '100000000000.00'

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
        answer.value = await fetchPlanSeries(choices.request())
        refusal.value = ''
        takeMinimums(answer.value)
      } catch (error) {
        answer.value = null
        refusal.value = String(error)
        await readMinimums()
      }
    }
    asking = false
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

  return { answer, refusal, budgetRange, budgetShown, reload, solved, solveProblem, solve, useSolvedBudget }
}
