import { describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { h } from 'vue'
import PlanChart from '../src/components/PlanChart.vue'
import { makeVuetify } from '../src/plugins/vuetify'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'

// The chart component without a canvas: it keeps what it is given and counts the redraws.
vi.mock('vue-chartjs', () => ({
  Line: {
    name: 'Line',
    props: ['data', 'options', 'plugins'],
    setup() {
      const hidden = new Set()
      const chart = {
        updates: 0,
        update() { chart.updates++ },
        isDatasetVisible: (index) => !hidden.has(index),
        setDatasetVisibility: (index, visible) => (visible ? hidden.delete(index) : hidden.add(index)),
      }
      return { chart }
    },
    render: () => h('canvas'),
  },
}))

const summary = { months: 3, debtFree: '2027-03', interest: '0.00', paid: '0.00' }

// Three debts over three months: C is paid off in the first, B in the second, A in the third.
function answerOf(months, names = ['A', 'B', 'C']) {
  return {
    budget: '200.00',
    plan: summary,
    compare: { minimums: summary, current: summary },
    debts: names.map((name, id) => ({ id, name })),
    schedule: months.map((balances, at) => ({ month: at + 1, date: `2027-0${at + 1}`, balances })),
  }
}
const paidOff = answerOf([['100.00', '50.00', '0.00'], ['60.00', '0.00', '0.00'], ['0.00', '0.00', '0.00']])

function mountChart(answer) {
  return mount(PlanChart, { props: { answer }, global: { plugins: [makeVuetify()] } })
}
const line = (wrapper) => wrapper.findComponent({ name: 'Line' })
const heights = (wrapper) => line(wrapper).props('data').datasets.map(({ data }) => data.map((point) => point.y))

describe('PlanChart', () => {
  // The axis in whole amounts and each debt's own balance in the tooltip, in the money format,
  // and new options when the format changes.
  it('writes its axis and tooltips in the money format', async () => {
    const wrapper = mountChart(paidOff)
    const options = () => line(wrapper).props('options')
    const tooltip = (datasetIndex, dataIndex) => options().plugins.tooltip.callbacks.label({
      dataset: line(wrapper).props('data').datasets[datasetIndex], datasetIndex, dataIndex,
    })
    expect(options().scales.y.ticks.callback(12500)).toBe('$12,500')
    expect(options().scales.y.ticks.callback(2.5)).toBe('$2.50')
    expect(tooltip(1, 0)).toBe('B: $50.00')
    expect(tooltip(3, 1)).toBe('Total: $60.00')
    try {
      setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
      await flushPromises()
      expect(options().scales.y.ticks.callback(12500)).toBe('12.500\u00a0€')
      expect(tooltip(0, 0)).toBe('A: 100,00\u00a0€')
    } finally {
      setMoneySetting(defaultMoneySetting)
    }
  })

  it('stacks the debts, ends each band in the month it is paid off and draws the total of all', () => {
    const wrapper = mountChart(paidOff)
    expect(heights(wrapper)).toEqual([[100, 60, 0], [150, 60], [150], [150, 60, 0]])
    expect(line(wrapper).props('data').datasets.slice(0, 3).map((dataset) => dataset.band))
      .toEqual([[100, 60, 0], [150, 60, 0], [150, 60, 0]])
    expect(line(wrapper).props('data').labels).toEqual(['2027-01', '2027-02', '2027-03'])
  })

  it('refills the points it holds for a new plan of the same debts and redraws', async () => {
    const wrapper = mountChart(paidOff)
    const points = line(wrapper).props('data').datasets[0].data
    const longer = answerOf([['100.00', '50.00', '0.00'], ['60.00', '20.00', '0.00'], ['30.00', '0.00', '0.00'],
      ['0.00', '0.00', '0.00']])
    await wrapper.setProps({ answer: longer })
    await flushPromises()
    expect(line(wrapper).props('data').datasets[0].data).toBe(points)
    expect(heights(wrapper)).toEqual([[100, 60, 30, 0], [150, 80, 30], [150], [150, 80, 30, 0]])
    expect(line(wrapper).props('data').labels).toHaveLength(4)
    expect(line(wrapper).vm.chart.updates).toBe(1)
  })

  it('closes the stack up over a debt hidden from the legend, and keeps it so for the next plan', async () => {
    const wrapper = mountChart(paidOff)
    const { chart } = line(wrapper).vm
    const { onClick } = line(wrapper).props('options').plugins.legend
    onClick(null, { datasetIndex: 0 }, { chart })
    expect(heights(wrapper).slice(1)).toEqual([[50, 0], [50], [150, 60, 0]])
    await wrapper.setProps({ answer: { ...paidOff } })
    await flushPromises()
    expect(heights(wrapper)[1]).toEqual([50, 0])
    onClick(null, { datasetIndex: 0 }, { chart })
    expect(heights(wrapper)[1]).toEqual([150, 60])
    expect(chart.updates).toBe(3)
  })

  it.each([
    [10, true],
    [11, false],
  ])('with %i debts shows the legend: %s', (count, shown) => {
    const names = Array.from({ length: count }, (_, i) => `Debt ${i}`)
    const wrapper = mountChart(answerOf([names.map(() => '0.00')], names))
    expect(line(wrapper).props('options').plugins.legend.display).toBe(shown)
  })
  it('draws the recorded total owed over the months the plan shares with the payments', async () => {
    const wrapper = mount(PlanChart, {
      props: { answer: paidOff, recorded: [{ month: '2026-12', owed: '900.00' }, { month: '2027-02', owed: '120.50' }] },
      global: { plugins: [makeVuetify()] },
    })
    const recorded = () => line(wrapper).props('data').datasets.find((dataset) => dataset.label === 'Owed (recorded)')
    expect(recorded().data.map((point) => point.y)).toEqual([null, 120.5, null])
    expect(recorded().spanGaps).toBe(true)
    // The bands and the total stay as they were, below it.
    expect(heights(wrapper).slice(0, 4)).toEqual([[100, 60, 0], [150, 60], [150], [150, 60, 0]])
    await wrapper.setProps({ recorded: [{ month: '2027-02', owed: '100.00' }, { month: '2027-03', owed: '40.00' }] })
    expect(recorded().data.map((point) => point.y)).toEqual([null, 100, 40])
    await wrapper.setProps({ recorded: [{ month: '2020-01', owed: '1.00' }] })
    expect(recorded()).toBeUndefined()
  })
})
