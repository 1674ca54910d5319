// The page's road to the backups: the list, a backup now, a restore, the export and import of
// everything, the undo of a delete and the word on an automatic backup that failed. Answers
// arrive as JSON text and leave here as objects; refusals are plain texts and pass through.
import { Backups } from './backend'

// A JSON text, or nothing at all for "none".
const parsed = (answer) => (answer === null || answer === undefined ? null : JSON.parse(answer))

// Newest first: [{ name, made, reason, debts, entries, notesBytes, integrity }], `made` the local
// time "YYYY-MM-DDTHH:MM:SS" and `name` the folder's, "YYYY-MM-DDTHH-MM-SS".
export async function listBackups() {
  return parsed(await Backups.List()) ?? []
}

// A backup now; answers its entry.
export async function makeBackup() {
  return parsed(await Backups.Make())
}

// Puts the backup named `name` in place of the present data, after a backup of that:
// { restored: <entry>, before: <entry> }.
export async function restoreBackup(name) {
  return parsed(await Backups.Restore(name))
}

// Everything the user owns as one document, its text as it is to be saved.
export async function exportEverything() {
  return Backups.Export()
}

// Replaces the present data with the document's, after a backup: { debts, entries, before }.
export async function importEverything(text) {
  return parsed(await Backups.Import(text))
}

// The latest deletion that can still be undone, { id, name, entries }, or null.
export async function lastDeleted() {
  return parsed(await Backups.Deleted())
}

// Puts the deleted debt back with its id, entries and balance date; answers its record.
export async function undoDelete(id) {
  return parsed(await Backups.UndoDelete(id))
}

// Why an automatic backup failed, once (asking again answers null until another fails).
export async function backupProblem() {
  const answer = await Backups.Problem()
  if (answer === null || answer === undefined) return null
  try {
    const problem = JSON.parse(answer)
    return problem === null ? null : String(problem)
  } catch {
    return String(answer)  // a bare text
  }
}
