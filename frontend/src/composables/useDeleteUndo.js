// The offer to undo a delete: after a debt is deleted, "Deleted Store." or, with its ledger
// entries, "Deleted Car and its 14 entries." with an Undo button for ten seconds. A user whose pointer is on the offer when the
// time is up keeps it until the pointer leaves, as with the framework's own snackbar.
import { ref } from 'vue'
import { lastDeleted, undoDelete } from '../services/backups'

export const undoShownMs = 10_000

// `reload` reads the debt list again; `refused` takes the text of an undo the native side refused.
export function useDeleteUndo({ reload, refused }) {
  // The deletion on offer, { id, name, entries }, or null.
  const offer = ref(null)
  let timer = null
  let expired = false
  let held = false

  // A bar taken off the page is left by the pointer without telling it.
  function hide() {
    clearTimeout(timer)
    timer = null
    held = false
    offer.value = null
  }

  // Asked right after a delete of the debt `id` succeeded: the native side answers with the
  // latest deletion it keeps.
  async function offerFor(id) {
    let deleted = null
    try {
      deleted = await lastDeleted()
    } catch (error) {
      console.log('deleted debt not read', error)
    }
    if (deleted?.id !== id) return
    clearTimeout(timer)
    expired = false
    offer.value = deleted
    timer = setTimeout(() => {
      expired = true
      if (!held) hide()
    }, undoShownMs)
  }

  // The pointer came onto the offer (true) or left it (false).
  function hold(on) {
    held = on
    if (!on && expired) hide()
  }

  async function undo() {
    const deleted = offer.value
    if (!deleted) return
    hide()
    try {
      await undoDelete(deleted.id)
    } catch (reason) {
      // The native side's refusal says what it did not do; the page's own failure is put in words.
      const text = typeof reason === 'string' ? reason.trim() : ''
      refused(text || `${deleted.name} could not be put back: ${reason instanceof Error ? reason.message : 'no reason was given'}`)
    }
    await reload()
  }

  return { offer, offerFor, hold, undo, hide }
}
