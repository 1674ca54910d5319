// The page's road to a debt's statement files: read for a preview, then imported. Answers
// arrive as JSON text and leave here as objects; refusals are plain texts and pass through.
import { Statements } from './backend'

// What the file holds for the debt, nothing written. `choices`: what the user chose where the
// file cannot tell or changed from the guess ({ account, dateOrder, columns, reversed, start },
// every key optional; a key left out takes the debt's remembered choice, else the guess).
export async function readStatement(debtId, fileName, content, choices = {}) {
  return JSON.parse(await Statements.Read(debtId, fileName, content, JSON.stringify(choices)))
}

// Posts every new line of the file (and its closing statement) in one go and remembers the
// choices for the debt: { imported, importId, debt, balance, on, statement, difference, started }.
export async function importStatement(debtId, fileName, content, choices = {}) {
  return JSON.parse(await Statements.Import(debtId, fileName, content, JSON.stringify(choices)))
}
