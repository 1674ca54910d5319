import { createApp } from 'vue'
import App from './App.vue'
import vuetify from './plugins/vuetify'
import { loadFonts } from './plugins/webfontloader'
import { installAccessibility } from './accessibility'

loadFonts().catch((err) => console.log(err))

createApp(App).use(vuetify).mount('#app')
installAccessibility()
