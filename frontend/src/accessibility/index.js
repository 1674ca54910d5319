// What the page adds to the framework for keyboard and screen-reader users: the focus ring
// and contrast fixes, and the field corrections (see fieldSemantics.js).
import './accessibility.css'
import { watchFields } from './fieldSemantics.js'

export function installAccessibility(root = document.body) {
  return watchFields(root)
}
