// The word on an automatic backup that failed: the native side says it once, and the page shows
// it in a quiet line until a backup made on request succeeds.
import { onScopeDispose, ref } from 'vue'
import { backupProblem } from '../services/backups'

export const backupProblemText = ref('')

// Asked at start and after each change the page makes (each may have made a backup).
export async function checkBackupProblem() {
  try {
    const problem = await backupProblem()
    if (problem) backupProblemText.value = problem
  } catch (error) {
    console.log('backup problem not read', error)
  }
}

// The day's backup is made beside the page's start, once the window shows it: asked at start
// and once more when it has had time to finish, unless the page has gone by then.
export const startBackupMs = 15_000

export function checkBackupProblemAtStart() {
  checkBackupProblem()
  const later = setTimeout(checkBackupProblem, startBackupMs)
  onScopeDispose(() => clearTimeout(later))
}

export function clearBackupProblem() {
  backupProblemText.value = ''
}
