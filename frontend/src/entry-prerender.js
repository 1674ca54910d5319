// Renders the main view as it first appears, for the build to put into index.html: the page
// draws its first frame from that markup while its script is still to run. It is the view
// before anything has come from the native objects (no debts, no notes, the dark theme),
// which is also what the app shows when it mounts.
import { createSSRApp } from 'vue'
import { renderToString } from 'vue/server-renderer'
import App from './App.vue'
import { makeVuetify } from './plugins/vuetify'

export async function render() {
  // Calls to the native objects wait for ever here (some are made after the markup is done),
  // so the view stays as it is before any answer.
  globalThis.backend = new Proxy(() => new Promise(() => {}), { get: (target, key, self) => self })
  // The window's size when it first opens, for the breakpoints worked out in script.
  const vuetify = makeVuetify({ ssr: { clientWidth: 1050, clientHeight: 550 } })
  const markup = await renderToString(createSSRApp(App).use(vuetify))
  return { markup, themeStyles: vuetify.theme.styles.value }
}
