import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { EditorView } from '@codemirror/view'
import NotesSection from '../src/components/NotesSection.vue'
import { makeVuetify } from '../src/plugins/vuetify'

// jsdom lays nothing out and gives text ranges no boxes: the editor measures empty ones.
Range.prototype.getClientRects ??= () => []
Range.prototype.getBoundingClientRect ??= () => new DOMRect()

// The native notes object: one stored text, with each call recorded.
function fakeNotes(stored) {
  const note = {
    stored,
    ReadNotes: vi.fn(async () => note.stored),
    UpdateNotesBody: vi.fn(async (text) => {
      note.stored = text
    }),
  }
  globalThis.backend = { notes: { Note: note } }
  return note
}

let wrapper
let log
beforeEach(() => {
  log = vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  wrapper?.unmount()
  delete globalThis.backend
  vi.restoreAllMocks()
})

// The editor's code arrives with a dynamic import: wait for it as well.
async function mountNotes() {
  wrapper = mount(NotesSection, { global: { plugins: [makeVuetify()] }, attachTo: document.body })
  await vi.dynamicImportSettled()
  await flushPromises()
  return wrapper
}

// The area is the editor's editable element; its text is the editor's document, and typing is
// a change the user makes to that document.
const area = (w) => w.find('.notes-section .cm-content')
const editorOf = (w) => EditorView.findFromDOM(w.find('.cm-editor').element)
const areaText = (w) => editorOf(w).state.doc.toString()
async function type(w, text) {
  const view = editorOf(w)
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: 'input.type' })
  await flushPromises()
}
const saveButton = (w) => w.findAll('button').find((b) => b.text() === 'Save')
const problem = (w) => w.find('.notes-save-problem')
const consoleLines = () => log.mock.calls.map((args) => args.join(' '))

async function focusAndLeave(w) {
  await area(w).trigger('focus')
  await flushPromises()
  await area(w).trigger('blur')
  await flushPromises()
}

async function setAutoSave(w, on) {
  await w.find('.v-checkbox input').setValue(on)
  await flushPromises()
}

describe('NotesSection', () => {
  it('starts with the stored notes, the hints hidden, Auto Save off and Save shown', async () => {
    const note = fakeNotes('pay rent\nrésumé')
    const w = await mountNotes()
    expect(note.ReadNotes).toHaveBeenCalledTimes(1)
    expect(areaText(w)).toBe('pay rent\nrésumé')
    expect(w.find('.helpful-notes').isVisible()).toBe(false)
    expect(w.find('.v-checkbox input').element.checked).toBe(false)
    expect(saveButton(w).exists()).toBe(true)
    expect(w.find('label').text()).toBe('Auto Save')
  })

  it('saves only on Save while Auto Save is off, then reloads', async () => {
    const note = fakeNotes('')
    const w = await mountNotes()
    await type(w, 'new text')
    await focusAndLeave(w)
    expect(note.UpdateNotesBody).not.toHaveBeenCalled()
    expect(consoleLines().filter((line) => line === 'onUpdate')).toHaveLength(2)

    await saveButton(w).trigger('click')
    await flushPromises()
    expect(note.UpdateNotesBody).toHaveBeenCalledWith('new text')
    expect(note.ReadNotes).toHaveBeenCalledTimes(2)
    expect(note.stored).toBe('new text')
  })

  it('saves when Auto Save is ticked and on every focus change while it is on', async () => {
    const note = fakeNotes('kept')
    const w = await mountNotes()
    await setAutoSave(w, true)
    expect(note.UpdateNotesBody).toHaveBeenCalledTimes(1)
    expect(saveButton(w)).toBeUndefined()
    expect(consoleLines()).toContain('notes auto saved')

    await type(w, 'typed')
    await focusAndLeave(w)
    expect(note.UpdateNotesBody.mock.calls).toEqual([['kept'], ['typed'], ['typed']])
    expect(note.ReadNotes).toHaveBeenCalledTimes(4)

    await setAutoSave(w, false)
    expect(note.UpdateNotesBody).toHaveBeenCalledTimes(3)
    expect(saveButton(w).exists()).toBe(true)
  })

  it('keeps the typed text when a save is refused', async () => {
    const note = fakeNotes('old')
    note.UpdateNotesBody.mockRejectedValueOnce('open failed')
    const w = await mountNotes()
    await type(w, 'unsaved')
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(note.ReadNotes).toHaveBeenCalledTimes(1)
    expect(areaText(w)).toBe('unsaved')
    expect(note.stored).toBe('old')
  })

  it.each([
    ['a text', 'open /home/u/debt-notes.txt: Is a directory', 'open /home/u/debt-notes.txt: Is a directory'],
    ['an error', new Error('write failed: No space left on device'), 'write failed: No space left on device'],
    ['nothing', '', 'no reason was given'],
    ['the size limit',
      'notes may hold at most 16 MiB (16777216 bytes); this text has 16777217 bytes',
      'notes may hold at most 16 MiB (16777216 bytes); this text has 16777217 bytes'],
  ])('tells the user a save was refused, with %s as reason', async (_, reason, shown) => {
    const note = fakeNotes('old')
    note.UpdateNotesBody.mockRejectedValueOnce(reason)
    const w = await mountNotes()
    expect(problem(w).exists()).toBe(false)
    await type(w, 'unsaved')
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(problem(w).text()).toContain(`Your notes could not be saved: ${shown}.`)
    expect(problem(w).classes()).toContain('text-error')
    expect(areaText(w)).toBe('unsaved')
  })

  it('clears the message once a later Auto Save succeeds', async () => {
    const note = fakeNotes('old')
    note.UpdateNotesBody.mockRejectedValueOnce('disk full')
    const w = await mountNotes()
    await type(w, 'typed')
    await setAutoSave(w, true)
    expect(problem(w).text()).toContain('disk full')
    expect(areaText(w)).toBe('typed')

    await focusAndLeave(w)
    expect(note.stored).toBe('typed')
    expect(problem(w).exists()).toBe(false)
  })

  it('shows the message again on each refusal after the user closed it', async () => {
    const note = fakeNotes('')
    note.UpdateNotesBody.mockRejectedValue('disk full')
    const w = await mountNotes()
    await saveButton(w).trigger('click')
    await flushPromises()
    await problem(w).get('.v-alert__close button').trigger('click')
    await flushPromises()
    expect(problem(w).exists()).toBe(false)
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(problem(w).text()).toContain('disk full')
  })

  // Answers may come back out of order: the message follows the save started last.
  it.each([
    ['an older success does not hide a newer refusal', ['ok', 'refused'], true],
    ['an older refusal does not hide a newer success', ['refused', 'ok'], false],
  ])('%s', async (_, outcomes, shown) => {
    const note = fakeNotes('')
    const answers = []
    note.UpdateNotesBody.mockImplementation(
      () => new Promise((resolve, reject) => answers.push({ resolve, reject })),
    )
    const w = await mountNotes()
    await saveButton(w).trigger('click')
    await saveButton(w).trigger('click')
    const answer = (i) => (outcomes[i] === 'ok' ? answers[i].resolve() : answers[i].reject('disk full'))
    answer(1)
    await flushPromises()
    answer(0)
    await flushPromises()
    expect(problem(w).exists()).toBe(shown)
  })

  it('does not overwrite what is typed while a save is under way', async () => {
    const note = fakeNotes('')
    let finishSave
    note.UpdateNotesBody.mockImplementationOnce(
      (text) => new Promise((resolve) => {
        finishSave = () => resolve((note.stored = text))
      }),
    )
    const w = await mountNotes()
    await type(w, 'first')
    await saveButton(w).trigger('click')
    await type(w, 'first and more')
    finishSave()
    await flushPromises()
    expect(note.stored).toBe('first')
    expect(areaText(w)).toBe('first and more')
  })

  it('empties the area with the clear control, and Save then writes the empty text', async () => {
    const note = fakeNotes('something')
    const w = await mountNotes()
    await w.find('.v-field__clearable .v-icon').trigger('click')
    await flushPromises()
    expect(areaText(w)).toBe('')
    expect(note.UpdateNotesBody).not.toHaveBeenCalled()
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(note.UpdateNotesBody).toHaveBeenCalledWith('')
  })

  it('keeps a clear made while Auto Save is on', async () => {
    const note = fakeNotes('something')
    const w = await mountNotes()
    await setAutoSave(w, true)
    await w.find('.v-field__clearable .v-icon').trigger('click')
    await flushPromises()
    expect(areaText(w)).toBe('')
    await area(w).trigger('blur')
    await flushPromises()
    expect(note.stored).toBe('')
  })

  it('names the editable element "My Notes" as a multi-line text box', async () => {
    fakeNotes('')
    const w = await mountNotes()
    expect(area(w).attributes()).toMatchObject({
      'aria-label': 'My Notes',
      role: 'textbox',
      'aria-multiline': 'true',
      contenteditable: 'true',
    })
    expect(w.find('.notes-section label.v-field-label').text()).toBe('My Notes')
  })

  it('shows the clear control only while the area holds text', async () => {
    fakeNotes('')
    const w = await mountNotes()
    const clear = () => w.find('.v-field__clearable')
    expect(clear().isVisible()).toBe(false)
    await type(w, 'a')
    expect(clear().isVisible()).toBe(true)
    expect(w.find('.notes-section .v-field').classes()).toContain('v-field--active')
    await type(w, '')
    expect(clear().isVisible()).toBe(false)
  })

  // A reload that brings back the text just saved must not move the cursor to the start.
  it('leaves the cursor where it was when the reload after a save brings the same text', async () => {
    const note = fakeNotes('')
    const w = await mountNotes()
    await type(w, 'call the bank')
    editorOf(w).dispatch({ selection: { anchor: 4 } })
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(note.ReadNotes).toHaveBeenCalledTimes(2)
    expect(editorOf(w).state.selection.main.head).toBe(4)
  })

  async function press(w, key, { ctrlKey = false } = {}) {
    const view = editorOf(w)
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey, bubbles: true, cancelable: true }))
    await flushPromises()
  }

  it('starts a bare new line on Enter, as a text area does', async () => {
    fakeNotes('  indented')
    const w = await mountNotes()
    editorOf(w).dispatch({ selection: { anchor: '  indented'.length } })
    await press(w, 'Enter')
    expect(areaText(w)).toBe('  indented\n')
  })

  it('undoes what the user typed, but not the text a reload put in the area', async () => {
    const note = fakeNotes('stored')
    const w = await mountNotes()
    await type(w, 'typed')
    await press(w, 'z', { ctrlKey: true })
    expect(areaText(w)).toBe('stored')

    await type(w, 'typed')
    note.UpdateNotesBody.mockImplementationOnce(async () => {
      note.stored = 'changed in the file meanwhile'
    })
    await saveButton(w).trigger('click')
    await flushPromises()
    expect(areaText(w)).toBe('changed in the file meanwhile')
    await press(w, 'z', { ctrlKey: true })
    expect(areaText(w)).toBe('changed in the file meanwhile')
  })

  it('shows and hides the eight hints in order with the chevron', async () => {
    fakeNotes('')
    const w = await mountNotes()
    const chevron = () => w.find('button[aria-label="Helpful Notes"]')
    expect(w.text()).toContain('Helpful Notes')
    expect(chevron().find('.mdi-chevron-down').exists()).toBe(true)
    await chevron().trigger('click')
    expect(w.find('.helpful-notes').isVisible()).toBe(true)
    expect(chevron().find('.mdi-chevron-up').exists()).toBe(true)
    expect(w.findAll('.helpful-notes li').map((li) => li.text())).toEqual([
      'Pay off the highest interest rate debt first.',
      'Add debt using the plus button in the top right corner.',
      'Edit debt using the pencil icon.',
      'Delete debt using the trash can icon.',
      'You can sort by any field except Name.',
      'Add personal notes in the section above.',
      'Press the save button to save your notes.',
      'Press the x at the top right of the My Notes section to delete all text.',
    ])
    await chevron().trigger('click')
    await flushPromises()
    expect(chevron().find('.mdi-chevron-down').exists()).toBe(true)
  })

  it('shows markup in the notes as text', async () => {
    fakeNotes('<img src=x onerror=alert(1)>')
    const w = await mountNotes()
    expect(areaText(w)).toBe('<img src=x onerror=alert(1)>')
    expect(document.querySelector('img')).toBeNull()
  })
})
