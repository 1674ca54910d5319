// The bridge refuses a call "busy" when more calls wait than it holds; such a call never ran,
// so it is sent again after a pause, each pause twice the one before, up to a bound. A user's
// change is then never dropped for a moment's crowding, and a read is never taken as "nothing
// there" for it. Any other refusal passes through at once.
export const busyRefusal = 'busy'

export const retryPolicy = Object.freeze({ tries: 10, firstPauseMs: 20, longestPauseMs: 2000 })

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// `send` makes the call anew each time; the last refusal is handed back once the tries are spent.
export async function retryBusy(send, { tries, firstPauseMs, longestPauseMs } = retryPolicy, wait = pause) {
  let pauseMs = firstPauseMs
  for (let tried = 1; ; tried++) {
    try {
      return await send()
    } catch (refusal) {
      if (refusal !== busyRefusal || tried >= tries) throw refusal
    }
    await wait(pauseMs)
    pauseMs = Math.min(2 * pauseMs, longestPauseMs)
  }
}

// `operation` with every call retried as above.
export const retried = (operation) => (...args) => retryBusy(() => operation(...args))
