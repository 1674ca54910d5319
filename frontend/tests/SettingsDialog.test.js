import { afterEach, describe, expect, it, vi } from 'vitest'
import { DOMWrapper, flushPromises, mount } from '@vue/test-utils'
import DebtFormDialog from '../src/components/DebtFormDialog.vue'
import SettingsButton from '../src/components/SettingsButton.vue'
import { defaultMoneySetting, moneySetting, setMoneySetting } from '../src/helpers/money'
import { moneyText } from '../src/helpers/numbers'
import { loadSettings } from '../src/services/settings'
import { makeVuetify } from '../src/plugins/vuetify'

// The button fetches the dialog's code when it first opens; imported beforehand, as the test
// runner's first import takes longer than one flush.
await import('../src/components/SettingsDialog.vue')

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}

let wrapper
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
  delete globalThis.backend
  setMoneySetting(defaultMoneySetting)
})

// The native settings as the page sees them: JSON texts, and a refusal as a plain text.
function fakeSettings(saved = '{"currency":"USD","locale":"en-US"}') {
  const settings = {
    saved,
    Read: vi.fn(async () => settings.saved),
    Save: vi.fn(async (text) => {
      if (JSON.parse(text).currency === 'GBP') throw 'The disk is full.'
      settings.saved = text
      return null
    }),
  }
  globalThis.backend = { settings: { Settings: settings } }
  return settings
}

const page = () => new DOMWrapper(document.body)

async function openDialog() {
  wrapper = mount(SettingsButton, { global: { plugins: [makeVuetify()] }, attachTo: document.body })
  await wrapper.get('button[aria-label="Settings"]').trigger('click')
  await flushPromises()
  return page().get('.settings-form')
}

// v-select's menu is the framework's own; the choice is made as the menu makes it.
async function choose(index, value) {
  wrapper.findAllComponents({ name: 'VSelect' })[index].vm.$emit('update:modelValue', value)
  await flushPromises()
}

describe('Settings', () => {
  it('reads the saved format at start, and keeps the default when it cannot be read', async () => {
    fakeSettings('{"currency":"EUR","locale":"fr-FR"}')
    await loadSettings()
    expect(moneySetting()).toEqual({ currency: 'EUR', locale: 'fr-FR' })
    fakeSettings('{"currency":"JPY","locale":"ja-JP"}')
    setMoneySetting(defaultMoneySetting)
    await loadSettings()
    expect(moneySetting()).toEqual(defaultMoneySetting)
    globalThis.backend = { settings: { Settings: { Read: async () => { throw 'no' } } } }
    await loadSettings()
    expect(moneySetting()).toEqual(defaultMoneySetting)
  })

  it('shows the format in use with its sample, follows the choices and saves them', async () => {
    const settings = fakeSettings()
    const form = await openDialog()
    expect(form.get('h2').text()).toBe('Settings')
    expect(form.get('.settings-sample-text').text()).toBe('-$1,234.50')
    await choose(0, 'EUR')
    // A currency that does not offer the number format takes its first.
    expect(form.get('.settings-locale').text()).toContain('de-DE')
    expect(form.get('.settings-sample-text').text()).toBe('-1.234,50\u00a0€')
    await choose(1, 'fr-FR')
    expect(form.get('.settings-sample-text').text()).toBe('-1\u202f234,50\u00a0€')
    expect(moneyText(5)).toBe('$5.00')  // nothing changes before Save
    await form.get('.settings-save').trigger('click')
    await flushPromises()
    expect(JSON.parse(settings.Save.mock.calls.at(-1)[0])).toEqual({ currency: 'EUR', locale: 'fr-FR' })
    expect(moneyText(5)).toBe('5,00\u00a0€')
    expect(wrapper.findComponent({ name: 'VDialog' }).props('modelValue')).toBe(false)
  })

  it('keeps the dialog open with a refusal and the format unchanged', async () => {
    fakeSettings()
    const form = await openDialog()
    await choose(0, 'GBP')
    expect(form.get('.settings-sample-text').text()).toBe('-£1,234.50')
    await form.get('.settings-save').trigger('click')
    await flushPromises()
    expect(form.get('.settings-refusal').text()).toBe('The disk is full.')
    expect(form.get('.settings-refusal').attributes('role')).toBe('alert')
    expect(moneySetting()).toEqual(defaultMoneySetting)
    expect(wrapper.findComponent({ name: 'VDialog' }).props('modelValue')).toBe(true)
  })
})

describe('The debt form in a comma-decimal format', () => {
  it('puts the sign after the amounts and reads "1234,50" as 1234.50', async () => {
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    const form = { name: 'Car', type: 'Other', total: 99.5, interest: 4.5, monthlyMin: 10, monthlyActual: 20, dueDay: 3 }
    wrapper = mount(DebtFormDialog, {
      props: { modelValue: true, title: 'Edit Item', form },
      global: { plugins: [makeVuetify()] },
      attachTo: document.body,
    })
    await flushPromises()
    const field = (label) => page().findAll('.debt-form .v-input').find((input) => input.find('label').text() === label)
    expect(field('Total Amount').get('.v-text-field__suffix').text()).toBe('€')
    expect(field('Total Amount').find('.v-text-field__prefix').exists()).toBe(false)
    expect(field('Total Amount').get('input').element.value).toBe('99,5')
    expect(field('Interest Rate').get('input').element.value).toBe('4,5')
    await field('Total Amount').get('input').setValue('1234,50')
    await field('Interest Rate').get('input').setValue('19,99')
    expect(wrapper.emitted('change')).toEqual([['total', 1234.5], ['interest', 19.99]])
  })
})
