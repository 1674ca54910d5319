import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { DOMWrapper, flushPromises, mount } from '@vue/test-utils'
import BackupsButton from '../src/components/BackupsButton.vue'
import DebtExport from '../src/components/DebtExport.vue'
import { backupProblemText, checkBackupProblem } from '../src/composables/useBackupProblem'
import { onDataReplaced } from '../src/composables/useDataReplaced'
import {
  backupTimeText, debtsText, deletedText, entriesText, importDetail, reasonTitle, restoreDetail,
} from '../src/helpers/backupText'
import { backupProblem, lastDeleted, listBackups } from '../src/services/backups'
import { makeVuetify } from '../src/plugins/vuetify'

// The button fetches the dialog's code when it first opens; imported beforehand, as the test
// runner's first import takes longer than one flush.
await import('../src/components/BackupsDialog.vue')

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}

const entry = (name, reason, debts, entries) => ({
  name, made: name.replace(/T(\d\d)-(\d\d)-(\d\d)$/, 'T$1:$2:$3'), reason, debts, entries, notesBytes: 12, integrity: 'ok',
})
const daily = entry('2027-03-01T09-30-12', 'daily', 12, 340)
const beforeDelete = entry('2027-02-27T18-04-00', 'before delete', 1, 1)

// The native backups as the page sees them: JSON texts, and refusals as plain texts.
function fakeBackups(list = [daily, beforeDelete]) {
  const backups = {
    list: [...list],
    List: vi.fn(async () => JSON.stringify(backups.list)),
    Make: vi.fn(async () => {
      const made = entry('2027-03-02T08-00-00', 'asked', 2, 5)
      backups.list.unshift(made)
      return JSON.stringify(made)
    }),
    Restore: vi.fn(async (name) => {
      const restored = backups.list.find((backup) => backup.name === name)
      if (!restored) throw `There is no backup named ${name}.`
      const before = entry('2027-03-02T08-10-00', 'before restore', 2, 5)
      backups.list.unshift(before)
      return JSON.stringify({ restored, before })
    }),
    Export: vi.fn(async () => '{"format":"tallowin-export","version":1,"debts":[],"entries":[],"notes":"é"}'),
    Import: vi.fn(async (text) => {
      let document
      try {
        document = JSON.parse(text)
      } catch {
        throw 'This file is not a Tallowin export: it is not JSON (it breaks off or goes wrong at byte 1).'
      }
      if (document.format !== 'tallowin-export') throw 'This file is not a Tallowin export: it does not say it is one.'
      const before = entry('2027-03-02T08-20-00', 'before import', 2, 5)
      backups.list.unshift(before)
      return JSON.stringify({ debts: document.debts.length, entries: document.entries.length, before })
    }),
    Deleted: vi.fn(async () => 'null'),
    UndoDelete: vi.fn(),
    Problem: vi.fn(async () => 'null'),
  }
  const settings = { Read: vi.fn(async () => '{"currency":"USD","locale":"en-US"}') }
  globalThis.backend = { backup: { Backups: backups }, settings: { Settings: settings } }
  return backups
}

const bills = [{ id: 1, name: 'Visa' }, { id: 2, name: 'Car' }]
const page = () => new DOMWrapper(document.body)
const textOf = (selector) => page().get(selector).text().replace(/\s+/g, ' ').trim()
const button = (root, name) => root.findAll('button').find((found) => found.text() === name)

let wrapper
let replacements
let stopCounting
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  replacements = 0
  stopCounting = onDataReplaced(() => { replacements += 1 })
})
afterEach(() => {
  stopCounting()
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  delete globalThis.backend
  backupProblemText.value = ''
  vi.restoreAllMocks()
})

async function openDialog() {
  wrapper = mount(BackupsButton, { props: { bills }, global: { plugins: [makeVuetify()] }, attachTo: document.body })
  await wrapper.get('.backups-open').trigger('click')
  await flushPromises()
  return page().get('.backups-form')
}

const rows = () => page().findAll('.backups-list tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()))
const confirmation = () => page().find('.backups-confirm')

describe('the texts of the backups', () => {
  it.each([
    [1, '1 debt', '1 entry'],
    [0, '0 debts', '0 entries'],
    [14, '14 debts', '14 entries'],
    [12345, '12,345 debts', '12,345 entries'],
  ])('count %i as "%s" and "%s"', (count, debts, entries) => {
    expect(debtsText(count)).toBe(debts)
    expect(entriesText(count)).toBe(entries)
  })

  it('write the local time of a backup as the page writes its dates', () => {
    expect(backupTimeText('2027-03-01T09:30:12')).toBe('1 March 2027, 09:30:12')
    expect(backupTimeText('2026-12-31T23:59:59')).toBe('31 December 2026, 23:59:59')
    expect(backupTimeText('not a time')).toBe('not a time')
  })

  it('name each reason, and pass on one they do not know', () => {
    expect(['daily', 'asked', 'before restore', 'before import', 'before delete', 'weekly'].map(reasonTitle))
      .toEqual(['Daily', 'Asked for', 'Before a restore', 'Before an import', 'Before a delete', 'weekly'])
  })

  it('offer the undo with the name and the count of entries, one entry as one', () => {
    expect(deletedText({ id: 7, name: 'Car', entries: 14 })).toBe('Deleted Car and its 14 entries.')
    expect(deletedText({ id: 7, name: 'Car', entries: 1 })).toBe('Deleted Car and its 1 entry.')
    expect(deletedText({ id: 8, name: 'Store', entries: 0 })).toBe('Deleted Store.')
  })

  it('say in the questions what goes and what comes in its place', () => {
    expect(restoreDetail(daily, 1)).toBe('Your 1 debt and their payments, kept plans, notes and plan choices will ' +
      'be replaced by the 12 debts and 340 entries of this backup (daily). What you have now is backed up first, so ' +
      'this restore can itself be undone.')
    expect(importDetail(2, { debts: 3, entries: 1 })).toBe('Your 2 debts and their payments, kept plans, notes and ' +
      'plan choices will be replaced by the file\'s 3 debts and 1 entry, with its kept plans, notes and plan choices. ' +
      'What you have now is backed up first, so the import can be undone by restoring that backup.')
    expect(importDetail(2, null)).toContain('will be replaced by what the file holds.')
  })
})

describe('the backups service', () => {
  it('reads JSON answers, and "none" as null whether it comes as JSON or as nothing', async () => {
    const backups = fakeBackups()
    expect(await listBackups()).toEqual([daily, beforeDelete])
    backups.Deleted.mockResolvedValueOnce('{"id":7,"name":"Car","entries":14}').mockResolvedValueOnce(null)
    expect(await lastDeleted()).toEqual({ id: 7, name: 'Car', entries: 14 })
    expect(await lastDeleted()).toBeNull()
  })

  it.each([
    ['a JSON text', '"The disk is full."', 'The disk is full.'],
    ['a bare text', 'The disk is full.', 'The disk is full.'],
    ['JSON null', 'null', null],
    ['nothing', null, null],
  ])('reads a problem that comes as %s', async (_, answer, problem) => {
    fakeBackups().Problem.mockResolvedValueOnce(answer)
    expect(await backupProblem()).toBe(problem)
  })

  it('passes a refusal through as the same text', async () => {
    fakeBackups().List.mockRejectedValueOnce('The backups folder cannot be read.')
    await expect(listBackups()).rejects.toBe('The backups folder cannot be read.')
  })
})

describe('the Backups dialog', () => {
  it('is a named dialog listing each backup\'s time, reason, debts and entries, newest first', async () => {
    fakeBackups()
    const dialog = await openDialog()
    const content = dialog.element.closest('[role="dialog"]')
    expect(content.getAttribute('aria-modal')).toBe('true')
    expect(document.getElementById(content.getAttribute('aria-labelledby')).textContent).toBe('Backups')
    expect(page().get('.backups-list caption').text()).toBe('Backups, newest first')
    expect(page().findAll('.backups-list th').map((th) => th.text())).toEqual(['Time', 'Reason', 'Debts', 'Entries', 'Actions'])
    expect(rows()).toEqual([
      ['1 March 2027, 09:30:12', 'Daily', '12', '340', 'Restore'],
      ['27 February 2027, 18:04:00', 'Before a delete', '1', '1', 'Restore'],
    ])
    expect(page().findAll('.backups-restore').map((restore) => restore.attributes('aria-label'))).toEqual([
      'Restore the backup of 1 March 2027, 09:30:12', 'Restore the backup of 27 February 2027, 18:04:00',
    ])
    expect(['Back up now', 'Export everything', 'Import...', 'Close'].map((name) => Boolean(button(dialog, name))))
      .toEqual([true, true, true, true])
  })

  it('says when there are no backups yet, and a damaged one as damaged', async () => {
    fakeBackups([])
    await openDialog()
    expect(textOf('.backups-none')).toBe('No backups yet.')
    wrapper.unmount()
    fakeBackups([{ ...daily, integrity: 'damaged' }])
    await openDialog()
    expect(rows()[0][1]).toBe('Daily (damaged)')
  })

  it('backs up now, lists the new backup first and ends the word on a failed automatic one', async () => {
    const backups = fakeBackups()
    backupProblemText.value = 'The daily backup could not be made: the disk is full.'
    const dialog = await openDialog()
    await button(dialog, 'Back up now').trigger('click')
    await flushPromises()
    expect(backups.Make).toHaveBeenCalledTimes(1)
    expect(textOf('.backups-status')).toBe('Backed up 2 debts and 5 entries.')
    expect(page().get('.backups-status').attributes('role')).toBe('status')
    expect(rows()[0]).toEqual(['2 March 2027, 08:00:00', 'Asked for', '2', '5', 'Restore'])
    expect(backupProblemText.value).toBe('')
    expect(replacements).toBe(0)
  })

  it.each([
    ['Back up now', 'Make', 'The backup could not be made: no space left on device.',
      'The backup could not be made: no space left on device.'],
    ['Export everything', 'Export', 'Everything could not be exported: the notes cannot be read.',
      'Everything could not be exported: the notes cannot be read.'],
    ['Back up now', 'Make', '', 'The backup could not be made: no reason was given'],
    ['Export everything', 'Export', new Error('the bridge is gone'), 'The export could not be made: the bridge is gone'],
  ])('says a refusal of %s in words, as an alert', async (name, operation, reason, said) => {
    const backups = fakeBackups()
    backups[operation].mockRejectedValueOnce(reason)
    backupProblemText.value = 'earlier'
    const dialog = await openDialog()
    await button(dialog, name).trigger('click')
    await flushPromises()
    expect(textOf('.backups-refusal')).toBe(said)
    expect(page().get('.backups-refusal').attributes('role')).toBe('alert')
    expect(textOf('.backups-status')).toBe('')
    expect(backupProblemText.value).toBe('earlier')
    expect(rows()).toHaveLength(2)
  })

  it('says so when the list cannot be read', async () => {
    fakeBackups().List.mockRejectedValueOnce(new TypeError('backup is undefined'))
    await openDialog()
    expect(textOf('.backups-refusal')).toBe('The backups could not be read: backup is undefined')
    expect(page().find('.backups-none').exists()).toBe(false)
  })

  it('asks before a restore, naming the backup, and does nothing on Cancel', async () => {
    const backups = fakeBackups()
    await openDialog()
    await page().findAll('.backups-restore')[0].trigger('click')
    await flushPromises()
    const content = confirmation().element.closest('[role="alertdialog"]')
    expect(content.getAttribute('aria-modal')).toBe('true')
    expect(document.getElementById(content.getAttribute('aria-labelledby')).textContent.trim())
      .toBe('Restore the backup of 1 March 2027, 09:30:12?')
    expect(document.getElementById(content.getAttribute('aria-describedby')).textContent)
      .toBe(restoreDetail(daily, 2))
    await button(confirmation(), 'Cancel').trigger('click')
    await flushPromises()
    expect(backups.Restore).not.toHaveBeenCalled()
    expect(replacements).toBe(0)
  })

  it('restores after the question, then the page reads everything again', async () => {
    const backups = fakeBackups()
    await openDialog()
    await page().findAll('.backups-restore')[1].trigger('click')
    await flushPromises()
    expect(textOf('#backups-confirm-title')).toBe('Restore the backup of 27 February 2027, 18:04:00?')
    await button(confirmation(), 'Restore').trigger('click')
    await flushPromises()
    expect(backups.Restore.mock.calls).toEqual([['2027-02-27T18-04-00']])
    expect(replacements).toBe(1)
    expect(globalThis.backend.settings.Settings.Read).toHaveBeenCalled()
    expect(backups.Problem).toHaveBeenCalled()
    expect(textOf('.backups-status')).toBe('Restored the backup of 27 February 2027, 18:04:00: 1 debt and 1 entry.')
    expect(rows().map((row) => row[1])).toEqual(['Before a restore', 'Daily', 'Before a delete'])
  })

  it('says a refused restore in words and reads nothing again', async () => {
    const backups = fakeBackups()
    backups.Restore.mockRejectedValueOnce('The backup 2027-03-01T09-30-12 is damaged: its manifest is missing. ' +
      'Nothing was restored.')
    await openDialog()
    await page().findAll('.backups-restore')[0].trigger('click')
    await flushPromises()
    await button(confirmation(), 'Restore').trigger('click')
    await flushPromises()
    expect(textOf('.backups-refusal'))
      .toBe('The backup 2027-03-01T09-30-12 is damaged: its manifest is missing. Nothing was restored.')
    expect(replacements).toBe(0)
  })

  it('saves everything as tallowin-export.json, as the page saves its other files', async () => {
    const backups = fakeBackups()
    const saved = []
    URL.createObjectURL = vi.fn((blob) => {
      saved.push(blob)
      return 'blob:test/1'
    })
    URL.revokeObjectURL = vi.fn()
    const clicked = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function () {
      clicked.push({ href: this.href, download: this.download, attached: document.body.contains(this) })
    })
    const dialog = await openDialog()
    await button(dialog, 'Export everything').trigger('click')
    await flushPromises()
    expect(backups.Export).toHaveBeenCalledTimes(1)
    expect(clicked).toEqual([{ href: 'blob:test/1', download: 'tallowin-export.json', attached: true }])
    expect(saved[0].type).toBe('application/json')
    expect(await new Promise((resolve) => {
      const reader = new FileReader()
      reader.onload = () => resolve(reader.result)
      reader.readAsText(saved[0])
    })).toBe(await backups.Export())
    expect(textOf('.backups-status')).toBe('Saved tallowin-export.json.')
  })

  // The picker is the browser's own: the file is handed to its input as the browser would.
  async function pick(name, text) {
    const input = page().get('input.backups-file')
    Object.defineProperty(input.element, 'files', { value: [new File([text], name, { type: 'application/json' })], configurable: true })
    await input.trigger('change')
    await vi.waitFor(() => expect(confirmation().exists() && textOf('#backups-confirm-title')).toBe(`Import ${name}?`))
  }

  const moving = JSON.stringify({ format: 'tallowin-export', version: 1, debts: [{}, {}, {}], entries: [{}], notes: '' })

  it('imports a picked file after a question that says what will be replaced', async () => {
    const backups = fakeBackups()
    const dialog = await openDialog()
    const picker = page().get('input.backups-file')
    expect(picker.attributes('accept')).toBe('.json,application/json')
    const opened = vi.spyOn(picker.element, 'click').mockImplementation(() => {})
    await button(dialog, 'Import...').trigger('click')
    expect(opened).toHaveBeenCalledTimes(1)
    await pick('moving.json', moving)
    expect(textOf('#backups-confirm-title')).toBe('Import moving.json?')
    expect(textOf('#backups-confirm-detail')).toBe('Your 2 debts and their payments, kept plans, notes and plan ' +
      'choices will be replaced by the file\'s 3 debts and 1 entry, with its kept plans, notes and plan choices. ' +
      'What you have now is backed up first, so the import can be undone by restoring that backup.')
    expect(backups.Import).not.toHaveBeenCalled()
    await button(confirmation(), 'Import').trigger('click')
    await flushPromises()
    expect(backups.Import.mock.calls).toEqual([[moving]])
    expect(replacements).toBe(1)
    expect(textOf('.backups-status')).toBe('Imported moving.json: 3 debts and 1 entry.')
    expect(rows()[0][1]).toBe('Before an import')
    expect(picker.element.value).toBe('')
  })

  it('says a refused import in words and changes nothing on the page', async () => {
    const backups = fakeBackups()
    await openDialog()
    await pick('notes.txt', 'not a document')
    expect(textOf('#backups-confirm-detail')).toContain('will be replaced by what the file holds.')
    await button(confirmation(), 'Import').trigger('click')
    await flushPromises()
    expect(backups.Import.mock.calls).toEqual([['not a document']])
    expect(textOf('.backups-refusal'))
      .toBe('This file is not a Tallowin export: it is not JSON (it breaks off or goes wrong at byte 1).')
    expect(replacements).toBe(0)

    backups.Import.mockRejectedValueOnce(new Error('the bridge is gone'))
    await pick('newer.json', moving)
    await button(confirmation(), 'Import').trigger('click')
    await flushPromises()
    expect(textOf('.backups-refusal')).toBe('newer.json could not be imported: the bridge is gone')
    expect(replacements).toBe(0)
  })
})

describe('the word on a failed automatic backup', () => {
  it('is a quiet line beside the exports, said once and kept until a backup succeeds', async () => {
    const backups = fakeBackups()
    backups.Problem.mockResolvedValueOnce('"The daily backup could not be made: the disk is full."')
    wrapper = mount(DebtExport, { props: { bills }, global: { plugins: [makeVuetify()] }, attachTo: document.body })
    const line = page().get('.backup-problem')
    expect(line.attributes('role')).toBe('status')
    expect(line.text()).toBe('')
    await checkBackupProblem()
    await flushPromises()
    expect(line.text()).toBe('The daily backup could not be made: the disk is full.')
    expect(line.classes()).not.toContain('v-alert')
    await checkBackupProblem()  // said already: the native side answers null now
    await flushPromises()
    expect(page().findAll('.backup-problem').map((found) => found.text()))
      .toEqual(['The daily backup could not be made: the disk is full.'])
  })
})
