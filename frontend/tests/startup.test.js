import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'

const fontLoads = vi.hoisted(() => [])
vi.mock('webfontloader', () => ({
  load: (config) => fontLoads.push(config),
}))

// jsdom has no layout, so nothing is ever resized.
class InertResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', InertResizeObserver)
  document.body.innerHTML = '<div id="app"></div>'
  vi.spyOn(console, 'log').mockImplementation(() => {})
  globalThis.backend = {
    debt: { Debt: { RetrieveDebts: vi.fn(async () => []) } },
    notes: { Note: { ReadNotes: vi.fn(async () => '') } },
  }
})

afterEach(() => {
  delete globalThis.backend
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('page start-up', () => {
  it('mounts the main view in the dark theme and asks for the web fonts', async () => {
    await import('../src/main.js')
    await flushPromises()

    const app = document.querySelector('#app .v-application')
    expect([...app.classList]).toContain('v-theme--dark')
    expect(app.querySelector('.v-main .home .debts-main')).not.toBeNull()
    expect(app.textContent).toContain('Debt Totals')
    expect(globalThis.backend.debt.Debt.RetrieveDebts).toHaveBeenCalledTimes(1)
    expect(fontLoads).toEqual([
      { google: { families: ['Roboto:100,300,400,500,700,900&display=swap'] } },
    ])
  }, 60_000) // the first import compiles the whole page
})
