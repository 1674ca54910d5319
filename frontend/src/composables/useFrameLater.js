// A value that follows `source` one frame late: parts of the page that are slow to patch (a
// table of a hundred rows) take a new plan after the frame that shows the chart, so a budget
// slider step redraws the chart first. Values that come while one waits are taken together,
// the latest winning. `now`: when it answers true for a new value, that value is taken at once
// (nothing drawn to wait for, or the first value).
import { shallowRef, watch } from 'vue'

export function useFrameLater(source, now = () => false) {
  const later = shallowRef(source())
  let waiting = false
  watch(source, (value) => {
    if (now(value)) {
      later.value = value
      return
    }
    if (waiting) return
    waiting = true
    // Animation frame callbacks run before the frame is drawn; a timer set in one, after.
    requestAnimationFrame(() => setTimeout(() => {
      waiting = false
      later.value = source()
    }))
  })
  return later
}
