// Vuetify 3.1 gets several things about its fields wrong for assistive technology:
// - the box around every input carries role="textbox" with no name, beside the real input;
// - a select's menu state (aria-expanded, aria-owns) lands on that box, where a textbox may
//   not have it;
// - once a field holds a value its resting label is hidden and the floating one is
//   aria-hidden, which leaves the input without a name;
// - a select's list is a listbox without a name whose entries are not options;
// - a field's clear icon is a named button that the keyboard cannot reach;
// - a slider's thumb, the part that takes the focus, has no name;
// - a table scrolling within a fixed height cannot be scrolled from the keyboard.
// The page corrects each field as it appears. Vue never writes these attributes back: the
// box's role is a constant of the framework's render, and aria-label is not one of its.

// Fields the framework renders without a label of their own, named after the text beside them.
const unlabelledFields = [
  { container: '.v-data-table-footer__items-per-page', text: ':scope > span' },
]

// The text of the field's resting label, the one that stands in the empty field.
function labelText(field) {
  const label = [...field.querySelectorAll('label.v-field-label')]
    .find((candidate) => !candidate.classList.contains('v-field-label--floating'))
  return label?.textContent.trim() || null
}

function textBeside(field) {
  for (const { container, text } of unlabelledFields) {
    const words = field.closest(container)?.querySelector(text)?.textContent
    if (words) return words.trim().replace(/:$/, '')
  }
  return null
}

// Gives one field's input its name and its box the role that fits it. The name is given as
// aria-label: the label it copies may be hidden, and a name taken from a hidden label does
// not count as a visible one.
export function fixField(field) {
  const name = labelText(field) ?? textBeside(field)
  const input = field.querySelector('input, textarea')
  if (name) input?.setAttribute('aria-label', name)
  // A select's box opens its menu (the menu marks it so only after mounting): it is the
  // combobox, named as its input is. Any other box is no control of its own.
  if (field.closest('.v-select')) {
    field.setAttribute('role', 'combobox')
    if (name) field.setAttribute('aria-label', name)
  } else {
    field.removeAttribute('role')
  }
}

// A field's clear control: Tab reaches it, and Enter or Space press it as they press a button.
function fixClearControl(control) {
  control.tabIndex = 0
  control.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return
    event.preventDefault()
    control.click()
  })
}

// A select's list appears when its menu first opens: it is named after the select and
// controlled by it, its entries are options, and the menu gets the id that the select's
// aria-owns names (the framework renders that id nowhere).
export function fixList(list) {
  const combobox = document.querySelector('[role="combobox"][aria-expanded="true"][aria-owns]')
  const menu = list.closest('.v-overlay__content')
  if (combobox && menu) {
    menu.id ||= combobox.getAttribute('aria-owns')
    list.id ||= `${menu.id}-list`
    list.setAttribute('aria-label', combobox.getAttribute('aria-label') ?? '')
    combobox.setAttribute('aria-controls', list.id)
  }
  list.querySelectorAll(':scope > .v-list-item').forEach((item) => item.setAttribute('role', 'option'))
}

// A slider's thumb is the control Tab reaches, but the framework names only its hidden input:
// the thumb takes the slider's label.
export function fixSlider(thumb) {
  const label = thumb.closest('.v-slider')?.querySelector('.v-slider__label')?.textContent.trim()
  if (label) thumb.setAttribute('aria-label', label)
}

// A table that scrolls within a fixed height is reached by Tab, so the keyboard can scroll
// it, and is named after its caption.
export function fixScrollingTable(wrapper) {
  wrapper.tabIndex = 0
  wrapper.setAttribute('role', 'region')
  const caption = wrapper.querySelector('caption')?.textContent.trim()
  if (caption) wrapper.setAttribute('aria-label', caption)
}

const UNFIXED_FIELD = '.v-field[role="textbox"]'
const UNFIXED_TABLE = '.v-table--fixed-height > .v-table__wrapper:not([tabindex])'
const UNFIXED_SLIDER = '.v-slider-thumb[role="slider"]:not([aria-label])'
const UNFIXED_LIST = '.v-select__content .v-list[role="listbox"]:not([aria-label])'
const UNFIXED_CLEAR = '.v-field__clearable > .v-icon[role="button"]:not([tabindex])'

export function fixFields(root) {
  if (root.matches?.(UNFIXED_FIELD)) fixField(root)
  root.querySelectorAll?.(UNFIXED_FIELD).forEach(fixField)
  if (root.matches?.(UNFIXED_CLEAR)) fixClearControl(root)
  root.querySelectorAll?.(UNFIXED_CLEAR).forEach(fixClearControl)
  if (root.matches?.(UNFIXED_LIST)) fixList(root)
  root.querySelectorAll?.(UNFIXED_LIST).forEach(fixList)
  if (root.matches?.(UNFIXED_SLIDER)) fixSlider(root)
  root.querySelectorAll?.(UNFIXED_TABLE).forEach(fixScrollingTable)
  root.querySelectorAll?.(UNFIXED_SLIDER).forEach(fixSlider)
}

// Corrects the fields under `root` now and every field added later; returns the stop.
export function watchFields(root) {
  fixFields(root)
  const observer = new MutationObserver((records) => {
    for (const record of records) record.addedNodes.forEach(fixFields)
  })
  observer.observe(root, { childList: true, subtree: true })
  return () => observer.disconnect()
}
