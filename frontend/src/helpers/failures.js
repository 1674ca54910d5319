// Short, plain texts for the user when the native side refuses a change or a load.

const changeWords = {
  add: 'The debt could not be added',
  update: 'The changes to the debt could not be saved',
  delete: 'The debt could not be deleted',
}

function reasonText(reason) {
  const text = reason instanceof Error ? reason.message : String(reason ?? '')
  return text.trim() || 'no reason was given'
}

// The store takes only a whole number as due day; its own refusal names types, not fields.
function dueDayIsWhole(record) {
  return record.dueDay === undefined || Number.isInteger(record.dueDay)
}

export function changeFailureText(action, record, reason) {
  const why = action !== 'delete' && !dueDayIsWhole(record)
    ? 'the Due Day must be a whole number'
    : reasonText(reason)
  return `${changeWords[action]}: ${why}. The list shows what is stored.`
}

export function loadFailureText(reason) {
  return `The debts could not be loaded: ${reasonText(reason)}. The list shown may be out of date or empty.`
}

export function notesSaveFailureText(reason) {
  return `Your notes could not be saved: ${reasonText(reason)}. The text shown is not stored yet.`
}
