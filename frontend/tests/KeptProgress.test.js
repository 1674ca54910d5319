import { describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import KeptProgress from '../src/components/KeptProgress.vue'
import { makeVuetify } from '../src/plugins/vuetify'

const track = {
  kept: '2027-01-02', start: '2027-01', strategy: 'avalanche', budget: '230.00', toRecord: 0,
  months: [
    { month: '2027-01', planned: '1300.00', owed: '1350.00' },
    { month: '2027-02', planned: '1100.00', owed: '1000.00' },
  ],
  completed: { month: '2027-01', planned: '1300.00', owed: '1350.00' },
  thisMonth: { payments: 2, recorded: 1, planned: '230.00', paid: '150.00' },
  debts: [
    { id: 1, name: 'Visa', startBalance: '1000.00', balance: '450.00', paidOff: '55.0', planned: '400.00' },
    { id: 2, name: 'Car', startBalance: '500.00', balance: '550.00', paidOff: '0.0', planned: '300.00' },
  ],
  added: [{ id: 9, name: 'Loan' }],
}

const mountProgress = (props) => mount(KeptProgress, { props, global: { plugins: [makeVuetify()] } })

describe('KeptProgress', () => {
  it('says where the plan stands, with a named bar per debt and the debts added since', () => {
    const wrapper = mountProgress({ track })
    expect(wrapper.get('h2').text()).toBe('Progress')
    expect(wrapper.get('.progress-sentence').text()).toBe('$50.00 behind the plan you kept on 2 January 2027 (end of January).')
    expect(wrapper.get('.progress-this-month').text()).toBe('This month: 1 of 2 payments recorded, $150.00 of $230.00.')
    const bars = wrapper.findAll('.progress-debt [role="progressbar"]')
    expect(bars.map((bar) => bar.attributes('aria-label'))).toEqual(['Visa: 55.0% paid off', 'Car: 0.0% paid off'])
    expect(bars.map((bar) => Math.round(Number(bar.attributes('aria-valuenow'))))).toEqual([55, 0])
    expect(wrapper.findAll('.progress-debt-figures').map((figures) => figures.text())).toEqual([
      '55.0% paid off; Owed $450.00; the kept plan expected $400.00 by now',
      '0.0% paid off; Owed $550.00; the kept plan expected $300.00 by now',
    ])
    expect(wrapper.get('.progress-added').text()).toBe('Not in the kept plan: Loan')
  })

  it('shows the chart\'s figures as a table on request', async () => {
    const wrapper = mountProgress({ track })
    expect(wrapper.find('.progress-table').exists()).toBe(false)
    await wrapper.get('.progress-show-table input').setValue(true)
    await flushPromises()
    const rows = wrapper.findAll('.progress-table tr').map((row) => row.findAll('th, td').map((cell) => cell.text()))
    expect(rows).toEqual([
      ['Month', 'Owed (kept plan)', 'Owed (recorded)'],
      ['January 2027', '$1,300.00', '$1,350.00'],
      ['February 2027', '$1,100.00', '$1,000.00'],
    ])
  })

  it('follows a new answer', async () => {
    const wrapper = mountProgress({ track })
    await wrapper.setProps({ track: { ...track, toRecord: 1, added: [], thisMonth: null,
      completed: { month: '2027-02', planned: '1100.00', owed: '1000.00' },
      months: [...track.months, { month: '2027-03', planned: '900.00', owed: '1150.00' }] } })
    expect(wrapper.get('.progress-sentence').text()).toBe('$100.00 ahead of the plan you kept on 2 January 2027 (end of February).')
    expect(wrapper.find('.progress-this-month').exists()).toBe(false)
    expect(wrapper.find('.progress-added').exists()).toBe(false)
  })
})
