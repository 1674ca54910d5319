// The user's free-text notes, kept by the native notes object. `userNotes` is the working
// copy shown in the area; it reaches the file only through saveNotes.
import { ref } from 'vue'
import { Note } from '../services/backend'
import { notesSaveFailureText } from '../helpers/failures'
import { latestOnly } from '../helpers/latestOnly'
import { onDataReplaced } from './useDataReplaced'

// The working copy. It is a plain text until the editor takes it over; from then on it is the
// editor's document, read only when a save needs it, so that notes of many megabytes are not
// copied on every keystroke. `hasText` is all the page needs to follow as the user types.
// `changes` counts every change, `edits` only the user's own.
export function workingCopy() {
  let held = ''
  let editor = null
  let changes = 0
  let edits = 0
  const hasText = ref(false)
  return {
    hasText,
    changes: () => changes,
    edits: () => edits,
    text: () => (editor ? editor.text() : held),
    // Shows a text read from the notes file.
    show(text) {
      if (editor) editor.show(text)
      else held = text
      changes += 1
      hasText.value = text !== ''
    },
    // The editor reports each change the user makes; so does the clear control.
    edited(isEmpty) {
      changes += 1
      edits += 1
      hasText.value = !isEmpty
    },
    clear() {
      if (editor) editor.clear()
      else if (held !== '') {
        held = ''
        this.edited(true)
      }
    },
    // The editor starts with text() and is the copy until it is let go.
    attach(newEditor) {
      editor = newEditor
      held = ''
    },
    detach() {
      held = editor.text()
      editor = null
    },
  }
}

export function useNotes() {
  const userNotes = workingCopy()
  const autoSave = ref(false)
  const saveProblem = ref('')
  const latestSave = latestOnly()

  // The answer replaces the area only while the user has not changed it since `since` (the
  // count of edits when the call, or the save before it, started): what the user typed or
  // cleared meanwhile is kept. An answer that is the text the area already shows, unchanged
  // since it was sent, leaves the area (and the place of the cursor in it) alone.
  async function getNotes(since = userNotes.edits(), sent = null) {
    const changesBefore = userNotes.changes()
    try {
      const text = await Note.ReadNotes()
      if (userNotes.edits() !== since) return
      if (text === sent && userNotes.changes() === changesBefore) return
      userNotes.show(text)
    } catch (reason) {
      console.log('reading notes failed:', reason)
    }
  }

  // A refused save must not pass for a stored one: it is shown until a later save succeeds.
  // Only the latest save decides, as an older answer may arrive after a newer one.
  async function saveNotes() {
    const edits = userNotes.edits()
    const changes = userNotes.changes()
    const text = userNotes.text()
    const isLatest = latestSave()
    try {
      await Note.UpdateNotesBody(text)
    } catch (reason) {
      console.log('saving notes failed:', reason)
      if (isLatest()) saveProblem.value = notesSaveFailureText(reason)
      return
    }
    if (isLatest()) saveProblem.value = ''
    await getNotes(edits, userNotes.changes() === changes ? text : null)
  }

  function onUpdate() {
    console.log('onUpdate')
    if (!autoSave.value) return
    saveNotes()
    console.log('notes auto saved')
  }

  function setAutoSave(on) {
    autoSave.value = on
    onUpdate()
  }

  // A restore or an import replaced the notes file: its text replaces the area's, edits and all.
  async function rereadNotes() {
    try {
      userNotes.show(await Note.ReadNotes())
    } catch (reason) {
      console.log('reading notes failed:', reason)
    }
  }

  onDataReplaced(rereadNotes)
  getNotes()
  return { userNotes, autoSave, saveProblem, saveNotes, onUpdate, setAutoSave }
}
