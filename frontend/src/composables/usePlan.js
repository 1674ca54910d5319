// The payoff plan card's state, one part per concern: the user's choices, the planner's
// answer to them, the kept plan with the recorded progress, and the exports. Here they are
// started together, after a restore or an import too, and follow the debts.
import { watch } from 'vue'
import { usePlanChoices } from './usePlanChoices'
import { usePlanAnswer } from './usePlanAnswer'
import { useKeptPlan } from './useKeptPlan'
import { usePlanExports } from './usePlanExports'
import { onDataReplaced } from './useDataReplaced'

// `bills` is a getter of the table's debts; the plan reloads whenever they change.
export function usePlan(bills) {
  // A change of the choices asks the planner again (never before they are read, by when
  // `planner` is set).
  const choices = usePlanChoices(bills, () => planner.reload())
  const planner = usePlanAnswer(choices)
  const kept = useKeptPlan(choices.request)
  const planExports = usePlanExports(choices.request, planner.answer, planner.refusal)

  async function start() {
    await choices.restore()
    kept.read()
    await planner.reload()
  }

  onDataReplaced(start)
  watch(bills, () => {
    if (!choices.restored.value) return
    kept.read()
    planner.reload()
  }, { deep: true })

  return { choices, planner, kept, exports: planExports, start }
}
