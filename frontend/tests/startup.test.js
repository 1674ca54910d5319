import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { readFileSync } from 'node:fs'
import path from 'node:path'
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
      { custom: { families: ['Roboto:n4,n5,n7'] } },
    ])
    // The loader watches the page's own Roboto faces: a Latin and a Latin Extended face for
    // each weight, their files among the page's, nothing fetched from elsewhere.
    const faces = [...document.head.querySelectorAll('style')]
      .map((style) => style.textContent).filter((text) => text.includes('Roboto')).join('')
    const weights = [...faces.matchAll(/font-weight:\s*(\d+)/g)].map((match) => match[1])
    expect(weights.sort()).toEqual(['400', '400', '500', '500', '700', '700'])
    const sources = [...faces.matchAll(/url\(([^)]*)\)/g)].map((match) => match[1])
    expect(sources).toHaveLength(6)
    for (const source of sources) {
      expect(source).toMatch(/^["']?\/[^/].*roboto-latin-.*\.woff2/)
    }
  }, 60_000) // the first import compiles the whole page

  it('mounts the app in place of the built first frame and drops its mark', async () => {
    document.body.innerHTML = '<div id="app" data-first-frame><p class="first-frame">Debt Totals</p></div>'
    await import('../src/main.js')
    await flushPromises()

    const place = document.getElementById('app')
    expect(place.querySelector('.v-application .debts-main')).not.toBeNull()
    expect(place.querySelector('.first-frame')).toBeNull()
    expect('firstFrame' in place.dataset).toBe(false)
  }, 60_000)
})

describe('the start script', () => {
  it('starts the page script it names only once the first frame is on the screen', async () => {
    const source = readFileSync(path.join(__dirname, '../public/start.js'), 'utf8')
    const script = document.createElement('script')
    script.dataset.entry = '/assets/index-0123.js'
    vi.spyOn(document, 'currentScript', 'get').mockReturnValue(script)
    const frames = []
    vi.stubGlobal('requestAnimationFrame', (callback) => frames.push(callback))
    // The script's dynamic import, watched: the test runner has no page origin to import from.
    const importModule = vi.fn(async () => ({}))
    new Function('importModule', source.replace('import(', 'importModule('))(importModule)
    const [frame] = frames
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(importModule).not.toHaveBeenCalled()

    frame()
    await vi.waitFor(() => expect(importModule).toHaveBeenCalledWith('/assets/index-0123.js'), { timeout: 20_000 })
  })
})
