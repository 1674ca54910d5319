// The backups and the undo of a delete in words: the list's cells, the questions before a
// restore or an import, and the line that offers the undo.
import { longDateText } from './progressText'

const reasonTitles = {
  daily: 'Daily',
  asked: 'Asked for',
  'before restore': 'Before a restore',
  'before import': 'Before an import',
  'before delete': 'Before a delete',
}

export function reasonTitle(reason) {
  return reasonTitles[reason] ?? String(reason ?? '')
}

const count = (number, one, many) => `${Number(number).toLocaleString('en-US')} ${number === 1 ? one : many}`

export const debtsText = (number) => count(number, 'debt', 'debts')
export const entriesText = (number) => count(number, 'entry', 'entries')

// "2027-03-01T09:30:12" (the backup's local time) -> "1 March 2027, 09:30:12".
export function backupTimeText(made) {
  const [date, time = ''] = String(made ?? '').split('T')
  if (!/^\d{4}-\d\d-\d\d$/.test(date)) return String(made ?? '')
  return time ? `${longDateText(date)}, ${time}` : longDateText(date)
}

// What a backup holds, as the end of a sentence: "12 debts and 340 entries".
export function holdsText(backup) {
  return `${debtsText(backup.debts)} and ${entriesText(backup.entries)}`
}

// The question before a restore, naming the backup.
export function restoreQuestion(backup) {
  return `Restore the backup of ${backupTimeText(backup.made)}?`
}

export function restoreDetail(backup, presentDebts) {
  return `Your ${debtsText(presentDebts)} and their payments, kept plans, notes and plan choices will be replaced by ` +
    `the ${holdsText(backup)} of this backup (${reasonTitle(backup.reason).toLowerCase()}). What you have now is ` +
    'backed up first, so this restore can itself be undone.'
}

// The question before an import, naming the file and what it will replace.
export function importQuestion(fileName) {
  return `Import ${fileName}?`
}

export function importDetail(presentDebts, fileHolds) {
  const by = fileHolds ? `the file's ${holdsText(fileHolds)}, with its kept plans, notes and plan choices` : 'what the file holds'
  return `Your ${debtsText(presentDebts)} and their payments, kept plans, notes and plan choices will be replaced by ` +
    `${by}. What you have now is backed up first, so the import can be undone by restoring that backup.`
}

export function restoredText({ restored }) {
  return `Restored the backup of ${backupTimeText(restored.made)}: ${holdsText(restored)}.`
}

export function importedText(fileName, { debts, entries }) {
  return `Imported ${fileName}: ${holdsText({ debts, entries })}.`
}

// "Deleted Car and its 14 entries." (the Undo button follows it).
export function deletedText({ name, entries }) {
  return entries > 0 ? `Deleted ${name} and its ${entriesText(entries)}.` : `Deleted ${name}.`
}
