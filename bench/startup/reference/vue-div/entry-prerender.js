// The first frame of the Vue-only page, rendered by the build as the program's page is.
import { createSSRApp } from 'vue'
import { renderToString } from 'vue/server-renderer'
import { block } from './block.js'

export async function render() {
  return { markup: await renderToString(createSSRApp({ render: block })), themeStyles: '' }
}
