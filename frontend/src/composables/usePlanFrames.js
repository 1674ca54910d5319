// What the plan card draws at once and what follows a frame later, so that what a person
// looks at first comes first.
import { useFrameLater } from './useFrameLater'

const hasFocus = (selector) => Boolean(document.activeElement?.closest(selector))

// A budget slider step plans and draws the chart in the very next frame; the budget field
// beside the slider (a text field whose hint and messages take a forced layout to patch)
// shows the new amount once that frame is drawn. Only while the slider has the focus (it is
// being moved): a budget typed into the field, or read at start, shows at once.
export function useBudgetField(budgetShown, slider = '.plan-budget-slider') {
  return useFrameLater(budgetShown, () => !hasFocus(slider))
}

// The plan's figures and chart take their first plan a frame after "This month" has taken
// it (with a long list both are large to lay out, and this month's payments are what the
// page is opened for); every later plan at once.
export function useResultsAfterThisMonth(answer) {
  let shown = false
  return useFrameLater(answer, (value) => {
    if (!value || shown) return true
    shown = true
    return false
  })
}
