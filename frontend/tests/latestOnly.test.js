import { describe, expect, it } from 'vitest'
import { latestOnly } from '../src/helpers/latestOnly'

// A call that waits for `answer` and shows it only while it is the latest.
function caller(shown) {
  const latest = latestOnly()
  return async (answer) => {
    const isLatest = latest()
    const got = await answer
    if (isLatest()) shown.push(got)
  }
}

const later = () => {
  let settle
  const promise = new Promise((resolve) => { settle = resolve })
  return { promise, settle }
}

describe('latestOnly', () => {
  it('drops an older answer that comes in after a newer call started, before or after its answer', async () => {
    const shown = []
    const ask = caller(shown)
    const first = later()
    const second = later()
    const asked = [ask(first.promise), ask(second.promise)]
    first.settle('old')
    second.settle('new')
    await Promise.all(asked)
    const third = later()
    const fourth = later()
    const more = [ask(third.promise), ask(fourth.promise)]
    fourth.settle('newest')
    third.settle('older')
    await Promise.all(more)
    expect(shown).toEqual(['new', 'newest'])
  })

  it('keeps each helper\'s calls apart from another\'s', async () => {
    const shown = []
    const one = caller(shown)
    const other = caller(shown)
    await Promise.all([one(Promise.resolve('one')), other(Promise.resolve('other'))])
    expect(shown).toEqual(['one', 'other'])
  })
})
