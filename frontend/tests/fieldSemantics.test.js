import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { h, nextTick, ref } from 'vue'
import { VSelect, VSlider, VTable, VTextField } from 'vuetify/components'
import { VDataTable } from 'vuetify/labs/VDataTable'
import { watchFields } from '../src/accessibility/fieldSemantics.js'
import { makeVuetify } from '../src/plugins/vuetify'
import NotesField from '../src/components/NotesField.vue'
import { workingCopy } from '../src/composables/useNotes.js'

// jsdom has no ResizeObserver; the select's menu only needs it to exist.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}
// Nor do its text ranges have boxes, which the notes editor measures.
Range.prototype.getClientRects ??= () => []
Range.prototype.getBoundingClientRect ??= () => new DOMRect()

// The framework's own fields (and the notes field built of its parts), as the page uses them, corrected from the moment they appear.
let wrapper
let stopWatching
afterEach(() => {
  stopWatching?.()
  wrapper?.unmount()
  document.body.innerHTML = ''
})

async function mountFields() {
  const notes = workingCopy()
  notes.show('call the bank')
  const showDueDay = ref(false)
  stopWatching = watchFields(document.body)
  wrapper = mount({
    setup: () => () => h('div', [
      h(VTextField, { label: 'Search', singleLine: true, hideDetails: true }),
      h(VSelect, { label: 'Debt Type', items: ['Credit Card', 'Mortgage'], modelValue: null }),
      h(NotesField, { label: 'My Notes', notes }),
      showDueDay.value && h(VTextField, { label: 'Due Day', modelValue: '12' }),
      h(VDataTable, { headers: [{ title: 'Name', key: 'name' }], items: [{ name: 'Visa' }] }),
      h(VSlider, { label: 'Budget', min: 0, max: 100, modelValue: 40 }),
      h(VTable, { height: 320 }, () => [h('caption', 'Balance month by month'), h('tbody', [h('tr', [h('td', '1')])])]),
      h(VTable, () => [h('caption', 'Strategies compared'), h('tbody', [h('tr', [h('td', '1')])])]),
    ]),
  }, { global: { plugins: [makeVuetify()] }, attachTo: document.body })
  await vi.dynamicImportSettled()
  await flushPromises()
  return { notes, showDueDay }
}

const fieldOf = (label) => [...document.querySelectorAll('.v-input')]
  .find((input) => input.querySelector('label')?.textContent.trim() === label)
  .querySelector('.v-field')

describe('the fields of the framework', () => {
  it('name every input after its label, or after the text beside it, and drop the box role', async () => {
    await mountFields()
    const inputs = [...document.querySelectorAll('.v-field input, .v-field textarea, .v-field [contenteditable]')]
    expect(inputs.map((input) => input.getAttribute('aria-label')))
      .toEqual(['Search', 'Debt Type', 'My Notes', 'Items per page'])
    expect(fieldOf('Search').hasAttribute('role')).toBe(false)
    expect(fieldOf('My Notes').hasAttribute('role')).toBe(false)
  })

  it('make a select box a named combobox, its list a named listbox of options', async () => {
    await mountFields()
    const select = fieldOf('Debt Type')
    expect(select.getAttribute('role')).toBe('combobox')
    expect(select.getAttribute('aria-label')).toBe('Debt Type')

    select.querySelector('input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await flushPromises()
    await nextTick()
    const list = document.querySelector('.v-select__content .v-list')
    expect(list.getAttribute('aria-label')).toBe('Debt Type')
    expect(select.getAttribute('aria-controls')).toBe(list.id)
    expect(document.getElementById(select.getAttribute('aria-owns')).contains(list)).toBe(true)
    expect([...list.querySelectorAll('.v-list-item')].map((item) => item.getAttribute('role')))
      .toEqual(['option', 'option'])
  })

  it('let the keyboard reach the clear control and press it with Enter', async () => {
    const { notes } = await mountFields()
    const clear = fieldOf('My Notes').querySelector('.v-field__clearable .v-icon')
    expect(clear.tabIndex).toBe(0)
    expect(clear.getAttribute('aria-label')).toBe('Clear My Notes')
    clear.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await flushPromises()
    expect(notes.text()).toBe('')
  })

  it('correct a field that appears later', async () => {
    const { showDueDay } = await mountFields()
    showDueDay.value = true
    await flushPromises()
    const dueDay = fieldOf('Due Day')
    expect(dueDay.hasAttribute('role')).toBe(false)
    expect(dueDay.querySelector('input').getAttribute('aria-label')).toBe('Due Day')
  })

  it('name a slider\'s thumb after its label, and let Tab reach a table that scrolls in its own box', async () => {
    await mountFields()
    expect(document.querySelector('.v-slider-thumb').getAttribute('aria-label')).toBe('Budget')
    const [scrolling, whole] = [...document.querySelectorAll('.v-table__wrapper')].slice(-2)
    expect([scrolling.tabIndex, scrolling.getAttribute('role'), scrolling.getAttribute('aria-label')])
      .toEqual([0, 'region', 'Balance month by month'])
    expect(whole.hasAttribute('tabindex')).toBe(false)
  })
})
