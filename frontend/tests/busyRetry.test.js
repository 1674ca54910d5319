import { afterEach, describe, expect, it } from 'vitest'
import { busyRefusal, retryBusy } from '../src/services/busyRetry'
import { Debt } from '../src/services/backend'
import { fetchPlan } from '../src/services/planner'

// A call refused by `refusals` in turn, then answered "done".
function refusing(refusals) {
  const sent = []
  const send = async () => {
    sent.push(sent.length)
    if (sent.length <= refusals.length) throw refusals[sent.length - 1]
    return 'done'
  }
  return { send, sent }
}

afterEach(() => {
  delete globalThis.backend
})

describe('retryBusy', () => {
  const busy = (count) => Array(count).fill(busyRefusal)
  const policy = { tries: 5, firstPauseMs: 10, longestPauseMs: 30 }
  it.each([
    ['answered at once', [], 'done', 1, []],
    ['refused busy twice, then answered', busy(2), 'done', 3, [10, 20]],
    ['busy on every try: the last refusal, pauses growing to the longest', busy(9), busyRefusal, 5, [10, 20, 30, 30]],
    ['another refusal: passed on at once, never sent again', ['The amount must be more than $0.00.'],
      'The amount must be more than $0.00.', 1, []],
    ['busy, then another refusal', [busyRefusal, 'disk full'], 'disk full', 2, [10]],
  ])('%s', async (_, refusals, outcome, sends, pauses) => {
    const { send, sent } = refusing(refusals)
    const waited = []
    const settled = retryBusy(send, policy, async (ms) => { waited.push(ms) })
    if (outcome === 'done') await expect(settled).resolves.toBe('done')
    else await expect(settled).rejects.toBe(outcome)
    expect(sent).toHaveLength(sends)
    expect(waited).toEqual(pauses)
  })

  // The stubs the page calls through: a change refused "busy" is made once it is taken, and
  // only then; a read refused is read again rather than answered empty.
  it('is what the page\'s stubs do', async () => {
    const created = []
    let refuse = 2
    const bridgeCall = (answer) => async (...args) => {
      if (refuse-- > 0) throw busyRefusal
      created.push(args)
      return answer
    }
    globalThis.backend = {
      debt: { Debt: { CreateDebtItem: bridgeCall('{"id":4}') } },
      plan: { Planner: { Plan: bridgeCall('{"plan":{"months":3}}') } },
    }
    await expect(Debt.CreateDebtItem(null, 1, '100', '5', '10', '3', 'Loan', 'Other')).resolves.toBe('{"id":4}')
    expect(created).toEqual([[null, 1, '100', '5', '10', '3', 'Loan', 'Other']])
    refuse = 1
    await expect(fetchPlan({ budget: '' })).resolves.toEqual({ plan: { months: 3 } })
  })
})
