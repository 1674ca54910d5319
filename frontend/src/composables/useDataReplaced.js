// The stored data was replaced under the page, by a restore or an import: every part that shows
// what is stored reads it again.
import { ref, watch } from 'vue'

const replacements = ref(0)

export function dataReplaced() {
  replacements.value += 1
}

// Runs `reread` after every replacement; called in a component's setup, for as long as the
// component lives.
export function onDataReplaced(reread) {
  return watch(replacements, () => reread())
}
