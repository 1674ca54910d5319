// Hands a text to the web view as a download: a hidden link to an in-memory file, carrying the
// file's name, is added to the page, activated and removed again at once.
//
// The desktop windows say what became of each download the page starts (their messaging
// script sets __tallowin_saves_reported and they call __tallowin_saved with a report); there
// the promise download() returns settles with { saved: true, file, folder }, { saved: false,
// reason } or null when the user cancelled. In a browser, which shows its own downloads, it
// settles at once with undefined.

// Long enough for a browser to have read the file before its address is released.
const releaseDelayMs = 60_000

const waiting = new Map()  // address -> settle

function outcomeOf(report) {
  if (report.outcome === 'saved') return { saved: true, file: String(report.file), folder: String(report.folder) }
  if (report.outcome === 'failed') return { saved: false, reason: String(report.reason) }
  return null
}

// One report of the window, as a JSON text: {"save":{"address":...,"outcome":...}}.
export function receiveSaveReport(text) {
  let report
  try {
    report = JSON.parse(text)?.save
  } catch {
    return
  }
  if (typeof report?.address !== 'string') return
  const settle = waiting.get(report.address)
  if (!settle) return
  waiting.delete(report.address)
  settle(outcomeOf(report))
}

globalThis.__tallowin_saved = receiveSaveReport

export function download(text, fileName, type = 'text/csv') {
  const address = URL.createObjectURL(new Blob([text], { type }))
  // The window reads the file once the user has answered its save dialog, however long that takes.
  const outcome = globalThis.__tallowin_saves_reported === true
    ? new Promise((settle) => waiting.set(address, settle)).finally(() => URL.revokeObjectURL(address))
    : Promise.resolve(undefined)
  const link = document.createElement('a')
  link.href = address
  link.download = fileName
  link.style.display = 'none'
  document.body.appendChild(link)
  link.click()
  link.remove()
  if (globalThis.__tallowin_saves_reported !== true) setTimeout(() => URL.revokeObjectURL(address), releaseDelayMs)
  return outcome
}

// The line that says what became of a download: "Saved debts.csv to ~/Downloads.", "Not
// saved: " and the reason, or nothing (cancelled, or a browser's download).
export function savedText(outcome) {
  if (!outcome) return ''
  if (outcome.saved) return `Saved ${outcome.file} to ${outcome.folder}.`
  return `Not saved: ${outcome.reason}${/[.!?]$/.test(outcome.reason) ? '' : '.'}`
}
