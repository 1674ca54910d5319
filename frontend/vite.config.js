import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import vuetify from 'vite-plugin-vuetify'
import purgeCss from '@fullhuman/postcss-purgecss'
import iconFontSubset from './tools/iconFontSubset.mjs'
import firstFrame from './tools/prerender.mjs'
import pageNotices, { bundleReport } from './tools/notices.mjs'
import { readFileSync } from 'node:fs'

// The version the About dialog shows is the program's, the one its packages carry: the
// project version of the top-level CMakeLists.txt, which the program's build passes as
// TALLOWIN_VERSION (a page built on its own reads it from there).
function programVersion() {
  if (process.env.TALLOWIN_VERSION) return process.env.TALLOWIN_VERSION
  const cmake = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8')
  const version = cmake.match(/project\(\s*tallowin\s+VERSION\s+([0-9.]+)/)
  if (!version) throw new Error('no project version in CMakeLists.txt')
  return version[1]
}

// The stylesheet keeps only the rules the page can use: the class names of the page's
// sources and of the framework's own code, and the ones the framework makes at run time
// from a prefix and a value (themes, states, variants, transitions, colours, elevations).
// The icon font keeps only the glyphs of the icon rules left (tools/iconFontSubset.mjs).
// TALLOWIN_FULL_STYLESHEET=1 builds the untrimmed page (whole stylesheet, whole icon font)
// that tools/compare-screens.mjs compares against.
const trimmed = process.env.TALLOWIN_FULL_STYLESHEET !== '1'
const purge = purgeCss({
  content: [
    './index.html',
    './src/**/*.{vue,js}',
    './node_modules/vuetify/lib/**/*.mjs',
  ],
  safelist: {
    standard: [
      /^v-/,
      /-transition(-|$)/,
      // Colour classes for the theme's colours and the named colours the page's props give.
      /^(bg|text|border)-(primary|secondary|error|info|success|warning|surface|background|on-)/,
      /^(bg|text|border)-(black|white|blue-)/,
      /^elevation-/,
      // The grid's props: <v-row justify="center"> makes justify-center, and so on.
      /^(justify|align|offset|order)-/,
      /^rounded/,
    ],
  },
})

export default defineConfig(({ command }) => ({
  plugins: [
    vue(),
    vuetify({ autoImport: true }),
    firstFrame(),
    pageNotices(),
    // TALLOWIN_BUNDLE_REPORT=<file>: the modules in each chunk, for the check of the notices.
    ...(process.env.TALLOWIN_BUNDLE_REPORT ? [bundleReport(process.env.TALLOWIN_BUNDLE_REPORT)] : []),
    ...(trimmed ? [iconFontSubset()] : []),
  ],
  define: {
    __TALLOWIN_VERSION__: JSON.stringify(programVersion()),
  },
  css: {
    postcss: {
      plugins: command === 'build' && trimmed ? [purge] : [],
    },
  },
  // The build output is compiled into the program, so keep it to the files it serves:
  // index.html, start.js and the start-up script it starts, the chunks fetched on first use
  // (the plan chart, the dialogs, the notes editor, the web-font loader and Roboto), one
  // stylesheet, the Roboto faces and the icon font, and the notices of the packages in them
  // (third-party-notices.json, tools/notices.mjs).
  // The dev server may serve the one file the page shares with the program: the money
  // formats offered (backend/settings/money_formats.json).
  server: { fs: { allow: ['.', '../backend/settings/money_formats.json'] } },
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
    // Time limits catch a hang, not slowness: mounting Vuetify on a busy machine can take
    // seconds, and speed is measured by the benchmarks.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Processed like the build does, so the start-up test sees the page's own Roboto faces.
    css: { include: [/fonts\/roboto\.css/] },
    server: { deps: { inline: ['vuetify'] } },
  },
}))
