import { createApp } from 'vue'
import App from './App.vue'
import vuetify from './plugins/vuetify'
import { loadFonts } from './plugins/webfontloader'
import { installAccessibility } from './accessibility'
import { loadSettings } from './services/settings'
import { readChoicesEarly } from './services/planner'

loadFonts().catch((err) => console.log(err))
// The saved money format; until it is read, amounts are US dollars in en-US.
loadSettings()
// The plan's choices, read before the app mounts: the first plan needs them.
readChoicesEarly()

// In the built page this script runs once the first frame, drawn from markup the build put
// into the app's element (tools/prerender.mjs), is on the screen; the app takes that markup's
// place, looking the same, and the element loses its mark.
const place = document.getElementById('app')
createApp(App).use(vuetify).mount(place)
delete place.dataset.firstFrame
installAccessibility()
