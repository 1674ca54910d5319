// The page's one road to the native objects. The bridge puts `backend` on the page before
// any page code runs; each stub reaches it when called, takes the operation's arguments in
// the operation's order and answers what the bridge answers; a refusal is a plain text. A
// call the bridge refused "busy" is sent again (busyRetry.js).
import { retried } from './busyRetry'

const bound = () => globalThis.backend

// debt.Debt: the stored debt list, in wire records (the four amounts as text).
export const Debt = Object.freeze({
  RetrieveDebts: retried(() => bound().debt.Debt.RetrieveDebts()),
  CreateDebtItem: retried((id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType) =>
    bound().debt.Debt.CreateDebtItem(id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType)),
  UpdateDebtItem: retried((id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType) =>
    bound().debt.Debt.UpdateDebtItem(id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType)),
  DeleteDebtItem: retried((id) => bound().debt.Debt.DeleteDebtItem(id)),
})

// notes.Note: the user's one free text.
export const Note = Object.freeze({
  ReadNotes: retried(() => bound().notes.Note.ReadNotes()),
  UpdateNotesBody: retried((text) => bound().notes.Note.UpdateNotesBody(text)),
})

// ledger.Payments: payments, charges and statements recorded against the debts, with the
// interest between them; answers are JSON texts.
export const Payments = Object.freeze({
  Estimate: retried((debtId, on) => bound().ledger.Payments.Estimate(debtId, on)),
  Post: retried((entry) => bound().ledger.Payments.Post(entry)),
  Record: retried((debtId, amount, paidOn) => bound().ledger.Payments.Record(debtId, amount, paidOn)),
  Undo: retried((debtId) => bound().ledger.Payments.Undo(debtId)),
  SetBalanceDate: retried((debtId, on) => bound().ledger.Payments.SetBalanceDate(debtId, on)),
  History: retried((debtId) => bound().ledger.Payments.History(debtId)),
  Latest: retried(() => bound().ledger.Payments.Latest()),
  Progress: retried(() => bound().ledger.Payments.Progress()),
  Missed: retried(() => bound().ledger.Payments.Missed()),
  Dismiss: retried((debtId, month) => bound().ledger.Payments.Dismiss(debtId, month)),
})

// ledger.Statements: a lender's statement file read for a debt and answered (Read, nothing
// written) or posted into its ledger (Import); `content` is the file's bytes in base64,
// `choices` JSON text ("{}" for none).
export const Statements = Object.freeze({
  Read: retried((debtId, fileName, content, choices) => bound().ledger.Statements.Read(debtId, fileName, content, choices)),
  Import: retried((debtId, fileName, content, choices) =>
    bound().ledger.Statements.Import(debtId, fileName, content, choices)),
})

// plan.Planner: the plan kept and followed (the planner's other operations are reached
// through services/planner.js); answers are JSON texts.
export const Planner = Object.freeze({
  Keep: retried((request) => bound().plan.Planner.Keep(request)),
  Track: retried(() => bound().plan.Planner.Track()),
})

// settings.Settings: the user's money format, {"currency":"USD","locale":"en-US"} as JSON text.
export const Settings = Object.freeze({
  Read: retried(() => bound().settings.Settings.Read()),
  Save: retried((settings) => bound().settings.Settings.Save(settings)),
})

// backup.Backups: the backups the program keeps of everything the user owns, restoring one,
// the whole of it as one document to take to another computer, and the undo of a delete;
// answers are JSON texts.
export const Backups = Object.freeze({
  List: retried(() => bound().backup.Backups.List()),
  Make: retried(() => bound().backup.Backups.Make()),
  Restore: retried((name) => bound().backup.Backups.Restore(name)),
  Export: retried(() => bound().backup.Backups.Export()),
  Import: retried((text) => bound().backup.Backups.Import(text)),
  Deleted: retried(() => bound().backup.Backups.Deleted()),
  UndoDelete: retried((id) => bound().backup.Backups.UndoDelete(id)),
  Problem: retried(() => bound().backup.Backups.Problem()),
})

// terms.Terms: each debt's terms (its minimum rule, an intro rate with its last month), kept
// with the debt; answers are JSON texts.
export const Terms = Object.freeze({
  Read: retried(() => bound().terms.Terms.Read()),
  Save: retried((debtId, terms) => bound().terms.Terms.Save(debtId, terms)),
})
