// The page's one road to the native objects. The bridge puts `backend` on the page before
// any page code runs; each stub reaches it when called, takes the operation's arguments in
// the operation's order and hands back the bridge's promise unchanged, which rejects with a
// plain text.
const bound = () => globalThis.backend

// debt.Debt: the stored debt list, in wire records (the four amounts as text).
export const Debt = Object.freeze({
  RetrieveDebts: () => bound().debt.Debt.RetrieveDebts(),
  CreateDebtItem: (id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType) =>
    bound().debt.Debt.CreateDebtItem(id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType),
  UpdateDebtItem: (id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType) =>
    bound().debt.Debt.UpdateDebtItem(id, dueDay, total, monthlyMin, monthlyActual, interest, name, debtType),
  DeleteDebtItem: (id) => bound().debt.Debt.DeleteDebtItem(id),
})

// notes.Note: the user's one free text.
export const Note = Object.freeze({
  ReadNotes: () => bound().notes.Note.ReadNotes(),
  UpdateNotesBody: (text) => bound().notes.Note.UpdateNotesBody(text),
})

// ledger.Payments: payments, charges and statements recorded against the debts, with the
// interest between them; answers are JSON texts.
export const Payments = Object.freeze({
  Estimate: (debtId, on) => bound().ledger.Payments.Estimate(debtId, on),
  Post: (entry) => bound().ledger.Payments.Post(entry),
  Record: (debtId, amount, paidOn) => bound().ledger.Payments.Record(debtId, amount, paidOn),
  Undo: (debtId) => bound().ledger.Payments.Undo(debtId),
  SetBalanceDate: (debtId, on) => bound().ledger.Payments.SetBalanceDate(debtId, on),
  History: (debtId) => bound().ledger.Payments.History(debtId),
  Progress: () => bound().ledger.Payments.Progress(),
})

// ledger.Statements: a lender's statement file read for a debt and answered, nothing written;
// `content` is the file's bytes in base64, `choices` JSON text ("{}" for none).
export const Statements = Object.freeze({
  Read: (debtId, fileName, content, choices) => bound().ledger.Statements.Read(debtId, fileName, content, choices),
})

// plan.Planner: the plan kept and followed (the planner's other operations are reached
// through services/planner.js); answers are JSON texts.
export const Planner = Object.freeze({
  Keep: (request) => bound().plan.Planner.Keep(request),
  Track: () => bound().plan.Planner.Track(),
})

// settings.Settings: the user's money format, {"currency":"USD","locale":"en-US"} as JSON text.
export const Settings = Object.freeze({
  Read: () => bound().settings.Settings.Read(),
  Save: (settings) => bound().settings.Settings.Save(settings),
})

// backup.Backups: the backups the program keeps of everything the user owns, restoring one,
// the whole of it as one document to take to another computer, and the undo of a delete;
// answers are JSON texts.
export const Backups = Object.freeze({
  List: () => bound().backup.Backups.List(),
  Make: () => bound().backup.Backups.Make(),
  Restore: (name) => bound().backup.Backups.Restore(name),
  Export: () => bound().backup.Backups.Export(),
  Import: (text) => bound().backup.Backups.Import(text),
  Deleted: () => bound().backup.Backups.Deleted(),
  UndoDelete: (id) => bound().backup.Backups.UndoDelete(id),
  Problem: () => bound().backup.Backups.Problem(),
})

// terms.Terms: each debt's terms (its minimum rule, an intro rate with its last month), kept
// with the debt; answers are JSON texts.
export const Terms = Object.freeze({
  Read: () => bound().terms.Terms.Read(),
  Save: (debtId, terms) => bound().terms.Terms.Save(debtId, terms),
})
