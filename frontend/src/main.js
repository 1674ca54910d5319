import { createApp } from 'vue'
import App from './App.vue'
import vuetify from './plugins/vuetify'
import { loadFonts } from './plugins/webfontloader'

loadFonts().catch((err) => console.log(err))

createApp(App).use(vuetify).mount('#app')
