import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import TotalsDisplay from '../src/components/TotalsDisplay.vue'
import { makeVuetify } from '../src/plugins/vuetify'

const mountTotals = (props) =>
  mount(TotalsDisplay, {
    props: { useActual: true, ...props },
    global: { plugins: [makeVuetify()] },
  })

const textOf = (wrapper, selector) => wrapper.get(selector).text().replace(/\s+/g, ' ')

const row = (wrapper) => [
  textOf(wrapper, '.total-debt'),
  textOf(wrapper, '.monthly-payment'),
  textOf(wrapper, '.payments-left'),
]

describe('TotalsDisplay', () => {
  it('reads the totals, the monthly sum and the payments left', () => {
    const wrapper = mountTotals({ total: 5000, monthly: 100 })
    expect(wrapper.text()).toContain('Debt Totals')
    expect(row(wrapper)).toEqual([
      'Total Debt: - $5,000.00',
      'Monthly Payment: - $100.00',
      'Payments Left: 50 (4 years, 2 months)',
    ])
  })

  it.each([
    [0, 0, '$0.00', '$0.00', '0 (0 years, 0 months)'],
    [1200, 100, '$1,200.00', '$100.00', '12 (1 years, 0 months)'],
    [1000, 150, '$1,000.00', '$150.00', '7 (0 years, 7 months)'],
    [13, 1, '$13.00', '$1.00', '13 (1 years, 1 months)'],
    [0.01, 1000, '$0.01', '$1,000.00', '1 (0 years, 1 months)'],
    [0, 250, '$0.00', '$250.00', '0 (0 years, 0 months)'],
    // Nothing owed (overpaid) leaves nothing to pay, whatever the payment.
    [-50, 100, '-$50.00', '$100.00', '0 (0 years, 0 months)'],
    [-50, -5, '-$50.00', '-$5.00', '0 (0 years, 0 months)'],
    // A payment that is nothing, or takes money out, never pays a debt off.
    [500, 0, '$500.00', '$0.00', 'never at this monthly payment'],
    [500, -20, '$500.00', '-$20.00', 'never at this monthly payment'],
    // An amount that did not read as a number makes its sum unknown.
    [NaN, 100, 'unknown', '$100.00', 'unknown'],
    [500, NaN, '$500.00', 'unknown', 'unknown'],
    [Infinity, 100, 'unknown', '$100.00', 'unknown'],
  ])('for a total of %d and a monthly sum of %d shows %s, %s and %s', (total, monthly, totalText, monthlyText, left) => {
    const wrapper = mountTotals({ total, monthly })
    expect(row(wrapper)).toEqual([
      `Total Debt: - ${totalText}`,
      `Monthly Payment: - ${monthlyText}`,
      `Payments Left: ${left}`,
    ])
    expect(wrapper.text()).not.toMatch(/NaN|Infinity|∞/)
  })

  it('explains unknown sums and says nothing when they are known', () => {
    expect(mountTotals({ total: NaN, monthly: 10 }).find('.sums-unknown').exists()).toBe(true)
    expect(mountTotals({ total: 10, monthly: 10 }).find('.sums-unknown').exists()).toBe(false)
  })

  // Payments Left is 50 here (5,000 / 100, without interest).
  it.each([
    ['no plan yet', undefined, false],
    ['a plan of the same count', 50, false],
    ['a plan counting the interest', 52, true],
    ['a plan that never pays off', null, true],
  ])('with %s, the line on interest shows: %s', (what, planMonths, shown) => {
    const wrapper = mountTotals({ total: 5000, monthly: 100, planMonths })
    const note = wrapper.find('.payments-left-note')
    expect(note.exists()).toBe(shown)
    if (shown) {
      expect(note.text()).toBe('Without interest; the Payoff Plan below counts it.')
      // It stands under Payments Left, the figure it explains, not under Total Debt.
      expect(note.element.previousElementSibling.classList.contains('payments-left')).toBe(true)
    }
    expect(textOf(wrapper, '.payments-left')).toBe('Payments Left: 50 (4 years, 2 months)')
  })

  it('says nothing on interest when its own count is unknown or never', () => {
    expect(mountTotals({ total: NaN, monthly: 100, planMonths: 52 }).find('.payments-left-note').exists()).toBe(false)
    expect(mountTotals({ total: 500, monthly: 0, planMonths: null }).find('.payments-left-note').exists()).toBe(false)
  })

  it('redraws when the inputs change', async () => {
    const wrapper = mountTotals({ total: 1000, monthly: 100 })
    await wrapper.setProps({ monthly: 250 })
    expect(textOf(wrapper, '.payments-left')).toBe('Payments Left: 4 (0 years, 4 months)')
  })

  it('raises one useActual event per flip and shows the flag it is given', async () => {
    const wrapper = mountTotals({ total: 1000, monthly: 100, useActual: true })
    const input = wrapper.get('input[type="checkbox"]')
    expect(wrapper.text()).toContain('Use Actual Monthly Payments')
    expect(input.element.checked).toBe(true)

    await input.setValue(false)
    expect(wrapper.emitted('useActual')).toEqual([[]])
    await wrapper.setProps({ useActual: false })
    expect(input.element.checked).toBe(false)

    await input.setValue(true)
    expect(wrapper.emitted('useActual')).toEqual([[], []])
  })
})
