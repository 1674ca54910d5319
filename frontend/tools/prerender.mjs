// Puts the main view's first-frame markup (src/entry-prerender.js) into the built index.html,
// with the theme's stylesheet, so that the page's first frame needs no script, and has the
// page's script started by public/start.js once that frame is shown: src/main.js then mounts
// the app in the markup's place. The markup is rendered by a Vite server of its own, with
// the plugins the page's sources need and none of the build's stylesheet trimming.
import { fileURLToPath } from 'node:url'
import { createServer } from 'vite'
import vue from '@vitejs/plugin-vue'
import vuetify from 'vite-plugin-vuetify'

const root = fileURLToPath(new URL('..', import.meta.url))
const PLACE = '<div id="app"></div>'

// The page's single-file components compiled as for the browser, into render functions,
// which the server renderer runs as well: their server-compiled form leaves out the slots a
// template names in a loop (the table's sortable column headers).
function clientCompiledVue() {
  const plugin = vue()
  const asClient = (options) => ({ ...options, ssr: false })
  return {
    ...plugin,
    load(id, options) {
      return plugin.load.call(this, id, asClient(options))
    },
    transform(code, id, options) {
      return plugin.transform.call(this, code, id, asClient(options))
    },
  }
}

async function renderFirstFrame() {
  const server = await createServer({
    root,
    configFile: false,
    logLevel: 'error',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false },
    plugins: [clientCompiledVue(), vuetify({ autoImport: true })],
    // The framework's modules import their stylesheets: Vite handles them, Node could not.
    ssr: { noExternal: ['vuetify'] },
  })
  try {
    const { render } = await server.ssrLoadModule('/src/entry-prerender.js')
    return await render()
  } finally {
    await server.close()
  }
}

function withFirstFrame(html, { markup, themeStyles }) {
  if (!html.includes(PLACE)) throw new Error(`index.html has no ${PLACE} to fill`)
  const style = `<style id="vuetify-theme-stylesheet">${themeStyles}</style>`
  // The page's script is started by public/start.js once the first frame is shown.
  const entry = html.match(/<script type="module" crossorigin src="([^"]+)"><\/script>/)
  if (!entry) throw new Error("index.html has no module script for start.js to start")
  // Replaced by functions: the markup holds dollar signs, which a replacement text would read.
  return html
    .replace(entry[0], () => `<script src="/start.js" data-entry="${entry[1]}" defer></script>`)
    .replace('</head>', () => `  ${style}\n  </head>`)
    .replace(PLACE, () => `<div id="app" data-first-frame>${markup}</div>`)
}

export default function prerender() {
  return {
    name: 'tallowin-first-frame',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: async (html) => withFirstFrame(html, await renderFirstFrame()),
    },
  }
}
