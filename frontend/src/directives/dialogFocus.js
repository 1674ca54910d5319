// Keyboard focus for a dialog's content, bound as
//   v-dialog-focus="{ open, initial: 'selector', fallback: 'selector' }"
// on the element inside the dialog. When `open` turns true the focus moves to the first
// `initial` element of the content; Tab and Shift+Tab then go round inside it. When `open`
// turns false the focus goes back to the control that had it before, or, once that control
// has left the page (the row of a deleted debt), to the `fallback` element (or to the first
// of a list of selectors that finds one).

// What the browser lets Tab reach, as the framework's own dialog counts it.
const FOCUSABLE = 'button, [href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])'

const tabbable = (content) => [...content.querySelectorAll(FOCUSABLE)]
  .filter((el) => !el.disabled && el.getClientRects().length > 0)

const states = new WeakMap()

const focusFallback = (fallback) => [fallback].flat()
  .map((selector) => document.querySelector(selector))
  .find(Boolean)?.focus()

function keepTabInside(content, event) {
  if (event.key !== 'Tab' || !content.contains(event.target)) return
  const order = tabbable(content)
  if (!order.length) return
  const first = order[0]
  const last = order[order.length - 1]
  const wrapTo = event.shiftKey
    ? (event.target === first || event.target === content) && last
    : event.target === last && first
  if (!wrapTo) return
  event.preventDefault()
  wrapTo.focus()
}

// The framework focuses the dialog's content itself once it has rendered; the first field
// is focused after that.
function enter(content, state, { initial }) {
  state.opener = document.activeElement
  state.onKeydown = (event) => keepTabInside(content, event)
  document.addEventListener('keydown', state.onKeydown)
  setTimeout(() => {
    if (state.open && initial) content.querySelector(initial)?.focus()
  })
}

// The control given the focus back may be removed a moment later, when the change that
// the dialog made reloads the list; the focus then moves on to `fallback`.
function followRemoval(control, fallback) {
  const observer = new MutationObserver(() => {
    if (control.isConnected) return
    stop()
    const lost = !document.activeElement || document.activeElement === document.body
    if (lost) focusFallback(fallback)
  })
  const stop = () => {
    observer.disconnect()
    document.removeEventListener('focusin', stop)
  }
  observer.observe(document.body, { childList: true, subtree: true })
  document.addEventListener('focusin', stop)
}

function leave(state, { fallback }) {
  document.removeEventListener('keydown', state.onKeydown)
  const { opener } = state
  state.opener = null
  if (opener?.isConnected && opener !== document.body) {
    opener.focus()
    if (fallback) followRemoval(opener, fallback)
  } else if (fallback) {
    focusFallback(fallback)
  }
}

function update(content, { value }) {
  const state = states.get(content)
  const open = Boolean(value.open)
  if (open === state.open) return
  state.open = open
  if (open) enter(content, state, value)
  else leave(state, value)
}

export const vDialogFocus = {
  mounted(content, binding) {
    states.set(content, { open: false })
    update(content, binding)
  },
  updated: update,
  beforeUnmount(content) {
    const state = states.get(content)
    if (state?.open) document.removeEventListener('keydown', state.onKeydown)
  },
}
