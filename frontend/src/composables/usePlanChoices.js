// The user's choices for the payoff plan: the strategy, the budget and its changes, the custom
// order, the one-off extras and each debt's terms. Read from the native side at start (and
// after a restore or an import) and saved there a moment after each change.
import { computed, nextTick, onScopeDispose, ref, watch } from 'vue'
import { readChoices, readTerms, saveChoices, saveTerms, takeEarlyReads } from '../services/planner'
import { strategies, toCents } from '../helpers/planText'
import { typedAmountText } from '../helpers/money'
import { termsForm, termsFromForm } from '../helpers/planTerms'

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

// `bills` is a getter of the table's debts; `changed` is called after each change of the
// choices, but not when they are read.
export function usePlanChoices(bills, changed) {
  const strategy = ref('avalanche')
  const budget = ref('')  // '' asks for the default: the sum of the actual payments
  const order = ref([])
  const extras = ref([])
  const terms = ref({})  // by debt id: { minimum, intro, leftOut }, each part optional
  const budgetSteps = ref([])  // { month: 'YYYY-MM', budget }, in month order, months all different
  const restored = ref(false)

  const isLeftOut = (bill) => Boolean(terms.value[bill.id]?.leftOut)
  const owingDebts = computed(() => bills().filter((bill) => owing(bill) && !isLeftOut(bill)))
  const leftOutDebts = computed(() => bills().filter(isLeftOut))
  const orderedDebts = computed(() => {
    const debts = owingDebts.value
    return completeOrder(order.value, debts).map((id) => debts.find((debt) => debt.id === id))
  })

  // The question for the planner. Amounts go as it reads them: a comma-decimal format's
  // "1234,50" as 1234.50.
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

  // `readyToAsk` is called as soon as the choices are read when the plan they ask for needs
  // nothing more: no debt left out (the question would carry every debt's terms) and no
  // custom order (made from the table's debts). The planner then adds the debts' own terms
  // itself, and the first plan need not wait for the terms to be read. Answers whether it
  // was called.
  async function restore(readyToAsk = () => {}) {
    // Choices read anew (after a restore or an import) are not saved back over the file.
    clearTimeout(saveTimer)
    pendingSave = null
    restored.value = false
    let asked = false
    try {
      const early = takeEarlyReads()
      // The choices first: reading them moves the terms an older file holds to the debts.
      const saved = validChoices(await (early?.choices ?? readChoices()))
      strategy.value = saved.strategy
      budget.value = saved.budget
      order.value = saved.order
      extras.value = saved.extras
      budgetSteps.value = saved.budgetSteps
      const leftOut = joinedTerms({}, saved.terms)
      if (!Object.keys(leftOut).length && saved.strategy !== 'custom') {
        terms.value = {}
        readyToAsk()
        asked = true
      }
      const own = validTerms(await (early?.terms ?? readTerms()).catch((error) => {
        console.log('debt terms not read', error)
        return {}
      }))
      terms.value = joinedTerms(own, saved.terms)
    } catch (error) {
      console.log('plan choices not read', error)
    }
    await nextTick()  // the watcher below has seen them, as read rather than changed
    restored.value = true
    return asked
  }

  // Each choice is replaced whole when it changes: a budget step need not walk every debt's terms.
  watch([strategy, budget, order, extras, terms, budgetSteps], () => {
    if (!restored.value) return
    saveSoon()
    changed()
  })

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

  return {
    strategy, budget, order, extras, terms, termsProblem, budgetSteps, restored, orderedDebts, leftOutDebts, request, restore,
    setBudget, move, addExtra, removeExtra, setTerms, bringBack, addBudgetStep, removeBudgetStep,
  }
}
