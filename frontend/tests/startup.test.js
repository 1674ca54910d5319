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
  vi.resetModules()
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
    await vi.waitFor(() => expect(fontLoads).toHaveLength(1), { timeout: 20_000 })
    expect(fontLoads).toEqual([
      { custom: { families: ['Roboto:n1,n3,n4,n5,n7,n9'] } },
    ])
    // The loader watches the page's own Roboto faces: a Latin and a Latin Extended face for
    // each weight, their files among the page's, nothing fetched from elsewhere.
    const faces = [...document.head.querySelectorAll('style')]
      .map((style) => style.textContent).filter((text) => text.includes('Roboto')).join('')
    const weights = [...faces.matchAll(/font-weight:\s*(\d+)/g)].map((match) => match[1])
    expect(weights.sort()).toEqual(['100', '100', '300', '300', '400', '400', '500', '500',
      '700', '700', '900', '900'])
    const sources = [...faces.matchAll(/url\(([^)]*)\)/g)].map((match) => match[1])
    expect(sources).toHaveLength(12)
    for (const source of sources) {
      expect(source).toMatch(/^["']?\/[^/].*roboto-latin-.*\.woff2/)
    }
  }, 60_000) // the first import compiles the whole page

  it('draws the built first frame, then mounts the app in its place once that frame is shown', async () => {
    document.body.innerHTML = '<div id="app" data-first-frame><p class="first-frame">Debt Totals</p></div>'
    let frame
    vi.stubGlobal('requestAnimationFrame', (callback) => { frame = callback })
    await import('../src/main.js')
    await flushPromises()

    const place = document.getElementById('app')
    expect(place.querySelector('.first-frame')).not.toBeNull()
    expect(place.querySelector('.v-application')).toBeNull()
    expect(globalThis.backend.debt.Debt.RetrieveDebts).not.toHaveBeenCalled()

    frame()
    await vi.waitFor(() => expect(place.querySelector('.v-application')).not.toBeNull())
    expect(place.querySelector('.first-frame')).toBeNull()
    expect('firstFrame' in place.dataset).toBe(false)
    expect(globalThis.backend.debt.Debt.RetrieveDebts).toHaveBeenCalledTimes(1)
  }, 60_000)
})
