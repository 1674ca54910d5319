// Hands a text to the web view as a download: a hidden link to an in-memory file, carrying the
// file's name, is added to the page, activated and removed again at once.

// Long enough for the web view to have read the file before its address is released.
const releaseDelayMs = 60_000

export function download(text, fileName, type = 'text/csv') {
  const address = URL.createObjectURL(new Blob([text], { type }))
  const link = document.createElement('a')
  link.href = address
  link.download = fileName
  link.style.display = 'none'
  document.body.appendChild(link)
  link.click()
  link.remove()
  setTimeout(() => URL.revokeObjectURL(address), releaseDelayMs)
}
