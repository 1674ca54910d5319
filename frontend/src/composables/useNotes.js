// The user's free-text notes, kept by the native notes object. `userNotes` is the working
// copy shown in the text area; it reaches the file only through saveNotes.
import { ref } from 'vue'
import { Note } from '../services/backend'
import { notesSaveFailureText } from '../helpers/failures'

export function useNotes() {
  const userNotes = ref('')
  const autoSave = ref(false)
  const saveProblem = ref('')
  let latestSave = 0

  // The answer replaces the area only while it still holds `expected`: what the user
  // typed or cleared while the call was under way is kept.
  async function getNotes(expected = userNotes.value) {
    try {
      const text = await Note.ReadNotes()
      if (userNotes.value === expected) userNotes.value = text
    } catch (reason) {
      console.log('reading notes failed:', reason)
    }
  }

  // A refused save must not pass for a stored one: it is shown until a later save succeeds.
  // Only the latest save decides, as an older answer may arrive after a newer one.
  async function saveNotes() {
    const text = userNotes.value
    const save = ++latestSave
    try {
      await Note.UpdateNotesBody(text)
    } catch (reason) {
      console.log('saving notes failed:', reason)
      if (save === latestSave) saveProblem.value = notesSaveFailureText(reason)
      return
    }
    if (save === latestSave) saveProblem.value = ''
    await getNotes(text)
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

  getNotes()
  return { userNotes, autoSave, saveProblem, saveNotes, onUpdate, setAutoSave }
}
