import '@mdi/font/css/materialdesignicons.css'
import 'vuetify/styles'
import { createVuetify } from 'vuetify'
import { VDataTable } from 'vuetify/labs/VDataTable'

// The one framework instance of the page; tests build theirs from here as well.
export function makeVuetify() {
  return createVuetify({
    components: { VDataTable },
    defaults: {
      VDataTable: { fixedHeader: true, noDataText: 'Results not found' },
    },
    theme: { defaultTheme: 'dark' },
  })
}

export default makeVuetify()
