// The plain-text editor behind the "My Notes" field. It lays out only the lines in view, so
// notes of many megabytes are shown and edited as quickly as a few lines. Loaded on demand
// (a chunk of its own) so that it never holds up the page's first paint.
import { EditorState } from '@codemirror/state'
import { EditorView, keymap } from '@codemirror/view'
import { history, historyKeymap, insertNewline, standardKeymap } from '@codemirror/commands'

// Looks like the framework's text area: the field's own font and colours, no frame of its
// own (the field draws it), padding as the text area has it, and the browser's caret and
// selection.
const fieldLook = EditorView.theme({
  '&': { height: '100%', color: 'inherit', backgroundColor: 'transparent' },
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { fontFamily: 'inherit', lineHeight: 'inherit', overflowX: 'hidden' },
  '.cm-content': {
    padding: 'var(--notes-editor-padding)',
    caretColor: 'currentColor',
  },
  '.cm-line': { padding: '0' },
})

// The keys of a text area: Enter starts a bare new line (no indentation copied from the line
// above), the usual movement, selection and deletion keys, undo and redo. Tab leaves the field.
const textAreaKeys = [{ key: 'Enter', run: insertNewline }, ...standardKeymap, ...historyKeymap]

// `label` names the editable element; onEdit(isEmpty) follows every change the user makes;
// onFocusChange(focused) follows the input focus.
export function createNotesEditor({ parent, text, label, onEdit, onFocusChange }) {
  const extensions = [
    history(),
    keymap.of(textAreaKeys),
    EditorView.lineWrapping,
    EditorState.tabSize.of(8),
    EditorView.contentAttributes.of({
      'aria-label': label,
      spellcheck: 'true',
    }),
    fieldLook,
    EditorView.updateListener.of((update) => {
      if (update.docChanged) onEdit(update.state.doc.length === 0)
    }),
  ]
  const stateOf = (doc) => EditorState.create({ doc, extensions })
  const view = new EditorView({ parent, state: stateOf(text) })
  view.contentDOM.addEventListener('focus', () => onFocusChange(true))
  view.contentDOM.addEventListener('blur', () => onFocusChange(false))

  return {
    text: () => view.state.doc.toString(),
    // A text read from the notes file replaces the document whole: no change of the user's,
    // and nothing to undo into.
    show(newText) {
      view.setState(stateOf(newText))
    },
    clear() {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length }, userEvent: 'delete' })
    },
    focus: () => view.focus(),
    hasFocus: () => view.hasFocus,
    destroy: () => view.destroy(),
  }
}
