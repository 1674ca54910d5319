import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { h } from 'vue'
import { dataReplaced } from '../src/composables/useDataReplaced'
import { useNotes } from '../src/composables/useNotes'
import { usePlan } from '../src/composables/usePlan'

// After a restore or an import every part that shows stored data reads it again.
let wrapper
afterEach(() => {
  wrapper?.unmount()
  delete globalThis.backend
  vi.useRealTimers()
  vi.restoreAllMocks()
})

function mountUsing(use) {
  let used
  wrapper = mount({
    setup() {
      used = use()
      return () => h('div')
    },
  })
  return used
}

describe('after a restore or an import', () => {
  it('the notes show the file\'s text, in place of what was typed since', async () => {
    const note = { text: 'before', ReadNotes: vi.fn(async () => note.text), UpdateNotesBody: vi.fn(async () => null) }
    globalThis.backend = { notes: { Note: note } }
    const { userNotes } = mountUsing(useNotes)
    await flushPromises()
    expect(userNotes.text()).toBe('before')
    userNotes.show('typed, not saved')
    userNotes.edited(false)
    note.text = 'restored'
    dataReplaced()
    await flushPromises()
    expect(userNotes.text()).toBe('restored')
    expect(note.UpdateNotesBody).not.toHaveBeenCalled()
  })

  it('the plan reads its choices, the kept plan and the progress again, and does not save them back', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const planner = {
      choices: { strategy: 'avalanche', budget: '', order: [], extras: [] },
      ReadChoices: vi.fn(async () => JSON.stringify(planner.choices)),
      SaveChoices: vi.fn(async () => null),
      Plan: vi.fn(async (text) => JSON.stringify({ strategy: JSON.parse(text).strategy, budget: '45.00', plan: {} })),
      Track: vi.fn(async () => 'null'),
    }
    const payments = { Progress: vi.fn(async () => '[]') }
    globalThis.backend = { plan: { Planner: planner }, ledger: { Payments: payments } }
    const bills = [{ id: 1, name: 'A', total: 100, interest: 12, monthlyMin: 10, monthlyActual: 20 }]
    const plan = mountUsing(() => usePlan(() => bills))
    await plan.start()
    await flushPromises()
    vi.advanceTimersByTime(1000)
    expect(planner.ReadChoices).toHaveBeenCalledTimes(1)
    const saves = planner.SaveChoices.mock.calls.length

    planner.choices = { strategy: 'snowball', budget: '300.00', order: [], extras: [{ month: '2027-02', amount: '50' }],
      terms: { 9: { leftOut: true } } }
    dataReplaced()
    await flushPromises()
    vi.advanceTimersByTime(1000)
    await flushPromises()
    expect(planner.ReadChoices).toHaveBeenCalledTimes(2)
    expect(plan.choices.strategy.value).toBe('snowball')
    expect(plan.choices.budget.value).toBe('300.00')
    expect(plan.choices.terms.value).toEqual({ 9: { leftOut: true } })
    expect(JSON.parse(planner.Plan.mock.calls.at(-1)[0])).toMatchObject({ strategy: 'snowball', budget: '300.00' })
    expect(planner.Track).toHaveBeenCalledTimes(2)
    expect(payments.Progress).toHaveBeenCalledTimes(2)
    expect(planner.SaveChoices).toHaveBeenCalledTimes(saves)

    plan.choices.strategy.value = 'avalanche'  // the user's own change is saved, as before
    await flushPromises()
    vi.advanceTimersByTime(1000)
    expect(JSON.parse(planner.SaveChoices.mock.calls.at(-1)[0]).strategy).toBe('avalanche')
  })
})
