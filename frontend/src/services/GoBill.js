// The debt record as it travels to and from the native side: the four amounts are text.
const fields = ['id', 'dueDay', 'name', 'type', 'total', 'monthlyMin', 'monthlyActual', 'interest']

export class GoBill {
  // Copies the eight fields by name from a record or from its JSON text; nothing is
  // converted, other keys are dropped and missing ones stay absent.
  static createFrom(source = {}) {
    return new GoBill(source)
  }

  constructor(source = {}) {
    const record = typeof source === 'string' ? JSON.parse(source) : source
    for (const field of fields) {
      const value = record?.[field]
      if (value !== undefined) this[field] = value
    }
  }
}
