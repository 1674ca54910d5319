// Vue alone, no framework and no stylesheet: one block over a quarter of the window (a window
// of one colour would not count as painted).
import { h } from 'vue'

export const block = () =>
  h('div', { style: 'position: fixed; top: 0; left: 0; width: 50%; height: 50%; background: #1e1e1e' }, 'Debts')
