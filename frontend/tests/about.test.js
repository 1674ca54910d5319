import { afterEach, describe, expect, it, vi } from 'vitest'
import { DOMWrapper, flushPromises, mount } from '@vue/test-utils'
import AboutDialog from '../src/components/AboutDialog.vue'
import { makeVuetify } from '../src/plugins/vuetify'
import { readNotices } from '../src/services/notices.js'

const notices = {
  version: '1.0.0',
  license: { name: 'MIT', text: 'MIT License\n\nCopyright (c) 2026 The Tallowin authors\n' },
  components: [
    { name: 'vuetify', version: '3.1.7', license: 'MIT', licenseText: 'The MIT License (MIT)', part: 'page' },
    { name: 'webfontloader', version: '1.6.28', license: 'Apache-2.0', licenseText: 'Apache License', noticeText: 'Notice of it', part: 'page' },
    { name: 'SQLiteCpp', version: '3.2.1-1', license: 'Expat', licenseText: 'Files: *', part: 'program' },
  ],
}

const answer = (body, { ok = true, status = 200 } = {}) => ({ ok, status, json: async () => body })

describe('readNotices', () => {
  it('reads the page file below the page base', async () => {
    const fetchFile = vi.fn(async () => answer(notices))
    expect(await readNotices(fetchFile)).toEqual(notices)
    expect(fetchFile).toHaveBeenCalledWith('/third-party-notices.json')
  })

  const refusals = [
    ['a missing file', answer({}, { ok: false, status: 404 }), /answered 404/],
    ['a file without a list', answer({ license: notices.license }), /holds no list of components/],
    ['a file that is not an object', answer(null), /holds no list of components/],
  ]
  for (const [name, response, text] of refusals) {
    it(`refuses ${name}`, async () => {
      await expect(readNotices(async () => response)).rejects.toThrow(text)
    })
  }
})

describe('AboutDialog', () => {
  let wrapper
  afterEach(() => {
    wrapper?.unmount()
    vi.unstubAllGlobals()
    document.body.innerHTML = ''
  })

  async function open(fetchAnswer) {
    vi.stubGlobal('fetch', vi.fn(async () => fetchAnswer))
    wrapper = mount(AboutDialog, {
      props: { modelValue: true },
      global: { plugins: [makeVuetify()] },
      attachTo: document.body,
    })
    await flushPromises()
    return new DOMWrapper(document.body)
  }

  it('shows the version, what it is, the licence and each component with its licence', async () => {
    const body = await open(answer(notices))
    expect(body.find('.about-version').text()).toBe(`Version ${__TALLOWIN_VERSION__}`)
    expect(body.text()).toContain('free software under the MIT licence')
    const rows = body.findAll('.about-component-toggle').map((button) => button.text())
    expect(rows).toEqual(['vuetify 3.1.7: MIT', 'webfontloader 1.6.28: Apache-2.0', 'SQLiteCpp 3.2.1-1: Expat'])
  })

  it("opens a component's licence and notice on demand and closes it again", async () => {
    const body = await open(answer(notices))
    const toggle = body.findAll('.about-component-toggle')[1]
    expect(toggle.attributes('aria-expanded')).toBe('false')
    expect(body.find('pre.about-text').exists()).toBe(false)
    await toggle.trigger('click')
    expect(toggle.attributes('aria-expanded')).toBe('true')
    const text = body.find(`#${toggle.attributes('aria-controls')}`)
    expect(text.text()).toBe('Apache License\n\nNotice of it')
    await toggle.trigger('click')
    expect(body.find(`#${toggle.attributes('aria-controls')}`).exists()).toBe(false)
  })

  it("shows Tallowin's own licence text on demand", async () => {
    const body = await open(answer(notices))
    await body.find('.about-license-toggle').trigger('click')
    expect(body.find('#about-license-text').text()).toContain('Copyright (c) 2026 The Tallowin authors')
  })

  it('says so as an alert when the list cannot be read', async () => {
    const body = await open(answer({}, { ok: false, status: 500 }))
    expect(body.find('[role="alert"]').text()).toBe(
      'The list of components could not be read: third-party-notices.json answered 500')
    expect(body.findAll('.about-component')).toHaveLength(0)
  })
})
