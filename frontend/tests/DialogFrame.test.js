import { afterEach, describe, expect, it } from 'vitest'
import { DOMWrapper, flushPromises, mount } from '@vue/test-utils'
import { h } from 'vue'
import DialogFrame from '../src/components/DialogFrame.vue'
import { makeVuetify } from '../src/plugins/vuetify'

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}

let wrapper
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

const page = () => new DOMWrapper(document.body)

async function mountFrame(props = {}) {
  wrapper = mount(DialogFrame, {
    props: { modelValue: true, titleId: 'sample-title', maxWidth: '400px', fallback: '.opener', cardClass: 'sample-form',
      saveClass: 'sample-save', ...props },
    slots: { title: () => 'Sample: Visa', default: () => h('input', { class: 'sample-field' }) },
    global: { plugins: [makeVuetify()] },
    attachTo: document.body,
  })
  await flushPromises()
  return page().get('.sample-form')
}

describe('DialogFrame', () => {
  it('is a modal named by its heading, holding the form between the heading and Cancel and Save', async () => {
    const card = await mountFrame()
    const dialog = page().get('[role="dialog"]')
    expect(dialog.attributes('aria-modal')).toBe('true')
    expect(dialog.attributes('aria-labelledby')).toBe('sample-title')
    expect(card.get('h2#sample-title').text()).toBe('Sample: Visa')
    expect(card.find('.v-card-text .sample-field').exists()).toBe(true)
    expect(card.findAll('.v-card-actions button').map((button) => button.text())).toEqual(['Cancel', 'Save'])
  })

  it('passes Cancel and Save up, and Save only while it is allowed', async () => {
    const card = await mountFrame()
    const [cancel, save] = card.findAll('.v-card-actions button')
    await cancel.trigger('click')
    await save.trigger('click')
    expect([wrapper.emitted('cancel'), wrapper.emitted('save')]).toEqual([[[]], [[]]])
    await wrapper.setProps({ saveDisabled: true })
    expect(card.get('.sample-save').element.disabled).toBe(true)
    await card.get('.sample-save').trigger('click')
    expect(wrapper.emitted('save')).toHaveLength(1)
  })
})
