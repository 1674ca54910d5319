// What the budget slider's steps redraw at once, and what follows a frame later: a step
// plans and draws the chart in the very next frame; the budget field beside the slider (a
// text field whose hint and messages take a forced layout to patch) shows the new amount
// once that frame is drawn. Only while the slider has the focus (it is being moved): a budget
// typed into the field, or read at start, shows at once.
import { useFrameLater } from './useFrameLater'

const hasFocus = (selector) => Boolean(document.activeElement?.closest(selector))

export function useBudgetField(budgetShown, slider = '.plan-budget-slider') {
  return useFrameLater(budgetShown, () => !hasFocus(slider))
}
