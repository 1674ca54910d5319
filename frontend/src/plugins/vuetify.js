import '@mdi/font/css/materialdesignicons.css'
import 'vuetify/styles'
import { createVuetify } from 'vuetify'
import { VDataTable } from 'vuetify/labs/VDataTable'

// The one framework instance of the page; tests and the build's first-frame markup build
// theirs from here as well (`options` adds to the page's own).
export function makeVuetify(options = {}) {
  return createVuetify({
    ...options,
    components: { VDataTable },
    defaults: {
      VDataTable: { fixedHeader: true, noDataText: 'Results not found' },
    },
    theme: { defaultTheme: 'dark' },
  })
}

export default makeVuetify()
