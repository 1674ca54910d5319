// One stub per debt operation of the native side. `backend` is put on the page by the
// bridge before any page code runs; each call answers with a promise that rejects with
// a plain text.
function debtService() {
  return globalThis.backend.debt.Debt
}

export function RetrieveDebts() {
  return debtService().RetrieveDebts()
}

export function CreateDebtItem(ID, DueDay, Total, MonthlyMin, MonthlyActual, Interest, Name, DebtType) {
  return debtService().CreateDebtItem(ID, DueDay, Total, MonthlyMin, MonthlyActual, Interest, Name, DebtType)
}

export function UpdateDebtItem(ID, DueDay, Total, MonthlyMin, MonthlyActual, Interest, Name, DebtType) {
  return debtService().UpdateDebtItem(ID, DueDay, Total, MonthlyMin, MonthlyActual, Interest, Name, DebtType)
}

export function DeleteDebtItem(ID) {
  return debtService().DeleteDebtItem(ID)
}
