// The payoff plan card's state, one part per concern: the user's choices, the planner's
// answer to them, the kept plan with the recorded progress, and the exports. Here they are
// started together, after a restore or an import too, and follow the debts.
import { watch } from 'vue'
import { usePlanChoices } from './usePlanChoices'
import { usePlanAnswer } from './usePlanAnswer'
import { useKeptPlan } from './useKeptPlan'
import { usePlanExports } from './usePlanExports'
import { onDataReplaced } from './useDataReplaced'
import { unreadBills } from './useDebts'

// `bills` is a getter of the table's debts; the plan reloads whenever they change.
export function usePlan(bills) {
  // A change of the choices asks the planner again (never before they are read, by when
  // `planner` is set).
  const choices = usePlanChoices(bills, () => planner.reload())
  const planner = usePlanAnswer(choices)
  const kept = useKeptPlan(choices.request)
  const planExports = usePlanExports(choices.request, planner.answer, planner.refusal)

  // The plan is asked as soon as the choices allow (see restore), else once they are read.
  async function start() {
    const asked = await choices.restore(() => planner.reload())
    kept.read()
    if (!asked) await planner.reload()
  }

  onDataReplaced(start)
  // The list's first reading changes nothing the planner reads (it reads the stored debts
  // itself) but a custom order, which is made from the table's debts.
  watch(bills, (_, before) => {
    const first = before === unreadBills
    if (!choices.restored.value || (first && choices.strategy.value !== 'custom')) return
    kept.read()
    planner.reload()
  }, { deep: true })

  return { choices, planner, kept, exports: planExports, start }
}
