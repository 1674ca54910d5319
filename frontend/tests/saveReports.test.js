import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import DebtExport from '../src/components/DebtExport.vue'
import { download, receiveSaveReport, savedText } from '../src/helpers/download'
import { calendarSummary } from '../src/composables/usePlanExports'
import { makeVuetify } from '../src/plugins/vuetify'

// The desktop windows report what became of each download the page starts; the page says so.
let addresses

beforeEach(() => {
  addresses = 0
  URL.createObjectURL = vi.fn(() => `blob:tallowin://app/${++addresses}`)
  URL.revokeObjectURL = vi.fn()
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
  globalThis.__tallowin_saves_reported = true
})

afterEach(() => {
  delete globalThis.__tallowin_saves_reported
  vi.restoreAllMocks()
})

// As the window hands it over: one JSON text.
const report = (address, fields) => globalThis.__tallowin_saved(JSON.stringify({ save: { address, ...fields } }))

describe('a download in a window that reports it', () => {
  it('says where it was saved, why it was not, or nothing on cancel', async () => {
    const cases = [
      [{ outcome: 'saved', file: 'debts.csv', folder: '~/Downloads' }, 'Saved debts.csv to ~/Downloads.'],
      [{ outcome: 'saved', file: 'mine.csv', folder: '/media/usb' }, 'Saved mine.csv to /media/usb.'],
      [{ outcome: 'failed', reason: 'Not a directory' }, 'Not saved: Not a directory.'],
      [{ outcome: 'failed', reason: 'The disk is full.' }, 'Not saved: The disk is full.'],
      [{ outcome: 'cancelled' }, ''],
    ]
    for (const [fields, line] of cases) {
      const saving = download('text', 'debts.csv')
      report(`blob:tallowin://app/${addresses}`, fields)
      expect(savedText(await saving), JSON.stringify(fields)).toBe(line)
    }
  })

  it('keeps the file until the window has answered, and takes only reports of its own downloads', async () => {
    let outcome = 'waiting'
    download('text', 'debts.csv').then((answer) => { outcome = answer })
    for (const text of ['not json', '{"save":null}', '[]', JSON.stringify({ save: { address: 'blob:other/1', outcome: 'saved' } })]) {
      receiveSaveReport(text)
    }
    await flushPromises()
    expect(outcome).toBe('waiting')
    expect(URL.revokeObjectURL).not.toHaveBeenCalled()
    report('blob:tallowin://app/1', { outcome: 'cancelled' })
    report('blob:tallowin://app/1', { outcome: 'saved', file: 'late.csv', folder: '~' })  // told twice: the first counts
    await flushPromises()
    expect(outcome).toBe(null)
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:tallowin://app/1')
  })

  it('shows the saved line of an export as a status that screen readers announce', async () => {
    const wrapper = mount(DebtExport, { props: { bills: [] }, global: { plugins: [makeVuetify()] } })
    const line = () => wrapper.get('.export-saved')
    expect(line().attributes('role')).toBe('status')
    await wrapper.get('button').trigger('click')
    expect(line().text()).toBe('')
    report('blob:tallowin://app/1', { outcome: 'saved', file: 'debts.csv', folder: '~/Downloads' })
    await flushPromises()
    expect(line().text()).toBe('Saved debts.csv to ~/Downloads.')
    await wrapper.get('button').trigger('click')
    expect(line().text()).toBe('')  // the next export says nothing until it is answered
    report('blob:tallowin://app/2', { outcome: 'cancelled' })
    await flushPromises()
    expect(line().text()).toBe('')
  })

  it('gives the calendar its folder too', () => {
    const calendar = 'BEGIN:VEVENT\r\nEND:VEVENT\r\nX-TALLOWIN-LEFT-OUT:1\r\n'
    const cases = [
      [undefined, 'Saved debt-payments.ics with 1 payment. 1 debt has no due day and is left out.'],
      [{ saved: true, file: 'debt-payments.ics', folder: '~/Downloads' },
        'Saved debt-payments.ics to ~/Downloads with 1 payment. 1 debt has no due day and is left out.'],
      [{ saved: false, reason: 'Permission denied' }, 'Not saved: Permission denied.'],
      [null, ''],
    ]
    for (const [outcome, line] of cases) expect(calendarSummary(calendar, outcome)).toBe(line)
  })
})

describe('a download in a browser', () => {
  it('is left to the browser and says nothing of a folder', async () => {
    delete globalThis.__tallowin_saves_reported
    expect(await download('text', 'debts.csv')).toBe(undefined)
    expect(savedText(undefined)).toBe('')
  })
})
