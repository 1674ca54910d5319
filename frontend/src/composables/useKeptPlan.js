// The plan in force against the ledger (null: none kept), keeping the plan on screen in its
// place, and the total owed recorded at the end of each month with payments, drawn beside
// the plan. Both are read again whenever the debts change (a payment changes them), not on
// every new plan.
import { ref, shallowRef } from 'vue'
import { fetchTrack, keepPlan } from '../services/planner'
import { fetchProgress } from '../services/payments'
import { latestOnly } from '../helpers/latestOnly'

// `request` is a getter of the plan's question to the planner.
export function useKeptPlan(request) {
  const recorded = shallowRef(null)
  const latestProgress = latestOnly()
  async function readProgress() {
    const isLatest = latestProgress()
    try {
      const progress = await fetchProgress()
      if (isLatest()) recorded.value = progress
    } catch (error) {
      console.log('payments progress not read', error)
    }
  }

  const tracked = shallowRef(null)
  const keepProblem = ref('')
  const latestTrack = latestOnly()
  async function readTrack() {
    const isLatest = latestTrack()
    try {
      const track = await fetchTrack()
      if (isLatest()) tracked.value = track
    } catch (error) {
      console.log('kept plan not read', error)
    }
  }

  function read() {
    readProgress()
    readTrack()
  }

  async function keep() {
    try {
      await keepPlan(request())
      keepProblem.value = ''
    } catch (error) {
      keepProblem.value = String(error)
    }
    await readTrack()
  }

  return { recorded, tracked, keepProblem, read, keep }
}
