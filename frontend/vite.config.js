import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import vuetify from 'vite-plugin-vuetify'
import pruneIconRules from './build/pruneIconRules.js'

// The build output is compiled into the program, so keep it to the files it serves:
// index.html, one script, one stylesheet, the web-font loader chunk and the icon fonts.
export default defineConfig({
  plugins: [vue(), vuetify({ autoImport: true }), pruneIconRules()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    sourcemap: false,
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.js'],
    // Processed like the build does, so the start-up test sees the page's own Roboto faces.
    css: { include: [/fonts\/roboto\.css/] },
    server: { deps: { inline: ['vuetify'] } },
  },
})
