import { createApp } from 'vue'
import App from './App.vue'
import vuetify from './plugins/vuetify'
import { loadFonts } from './plugins/webfontloader'
import { installAccessibility } from './accessibility'

loadFonts().catch((err) => console.log(err))

function start() {
  const place = document.getElementById('app')
  createApp(App).use(vuetify).mount(place)
  delete place.dataset.firstFrame
  installAccessibility()
}

// The built page holds the main view's first frame as markup (tools/prerender.mjs), which the
// browser draws without waiting for this script; the app takes its place, looking the same,
// once that frame is on the screen. Without that markup the app mounts at once.
if (document.getElementById('app').dataset.firstFrame !== undefined) {
  requestAnimationFrame(() => setTimeout(start, 0))
} else {
  start()
}
