import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import PayoffPlan from '../src/components/PayoffPlan.vue'
import ThisMonth from '../src/components/ThisMonth.vue'
import { currentMonth } from '../src/composables/usePlanChoices'
import { calendarSummary } from '../src/composables/usePlanExports'
import { lastPaymentIn, todayText } from '../src/composables/useMonthPayments'
import { makeVuetify } from '../src/plugins/vuetify'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'
import { toCents } from '../src/helpers/planText'

// Marked as a module, as the card loads the chart with a dynamic import.
vi.mock('../src/components/PlanChart.vue', () => ({ __esModule: true, default: { name: 'PlanChart', props: ['answer'], template: '<div class="plan-chart-stub" />' } }))

const summary = (months, debtFree, interest) => ({ months, debtFree, interest, paid: '0.00' })

// Statement figures that tell a debt with terms from one without.
function figures(request, id) {
  const months = request.terms?.[id]?.minimum ? 88 : 11
  return { minimumsOnly: { months, paid: '1750.66' }, in36: { payment: '35.66', paid: '1283.41' } }
}

// The first month's minimums of the debts the plan holds: the bills' own below.
function firstMinimums(request) {
  const minimums = { 1: 10, 2: 5 }
  const held = Object.keys(minimums).filter((id) => !request.terms?.[id]?.leftOut)
  return held.reduce((sum, id) => sum + minimums[id], 0).toFixed(2)
}

// The card asks for its balances as each debt's series in cents (the native planner's own form).
function answerFor(request) {
  const { schedule, ...answer } = fullAnswerFor(request)
  if (request.schedule !== 'series') return { ...answer, schedule }
  const balances = answer.debts.map((_, i) => schedule.map((month) => Math.round(Number(month.balances[i]) * 100)))
  return { ...answer, series: { months: schedule.length, balances } }
}

function fullAnswerFor(request) {
  return {
    strategy: request.strategy,
    budget: request.budget || '45.00',
    start: '2027-01',
    plan: summary(3, '2027-03', '1.46'),
    debts: [
      { id: 1, name: 'A', payoffMonth: 2, interest: '1.46', rank: 1, ...figures(request, 1) },
      { id: 2, name: 'B', payoffMonth: 3, interest: '0.00', rank: 2, ...figures(request, 2) },
    ].filter((debt) => !request.terms?.[debt.id]?.leftOut),
    schedule: [{ month: 1, date: '2027-01', payments: ['55.00', '5.00'], interest: ['1.00', '0.00'], balances: ['46.00', '45.00'] }],
    compare: { avalanche: summary(3, '2027-03', '1.46'), minimums: summary(11, '2027-11', '5.90'), current: summary(6, '2027-06', '3.11') },
    warnings: [{ id: 2, name: 'B', text: 'B is not paid off within 100 years.' }],
    skipped: [{ id: 9, name: 'Broken', text: 'the total is not a number' }],
    firstMonth: {
      date: request.start,
      payments: [
        { id: 2, name: 'B', due: `${request.start}-05`, amount: '5.00' },
        { id: 1, name: 'A', due: null, amount: '1055.00' },
      ],
      total: '1060.00',
      minimums: firstMinimums(request),
    },
  }
}

// The native planner as the page sees it: answers from requests, refusals as texts.
function fakePlanner(saved = { strategy: 'avalanche', budget: '', order: [], extras: [] }) {
  const planner = {
    requests: [],
    // Each question as planned: like the native planner, one without terms is planned under
    // the debts' own terms as stored.
    planned: [],
    Plan: vi.fn(async (text) => {
      const request = JSON.parse(text)
      planner.requests.push(request)
      const stored = planner.terms.stored
      planner.planned.push(request.terms || !Object.keys(stored).length ? request : { ...request, terms: stored })
      if (request.budget === '1') throw 'The budget of 1.00 is 14.00 short of the minimum payments, which add up to 15.00.'
      return JSON.stringify(answerFor(request))
    }),
    BudgetFor: vi.fn(async () => '{"budget":"812.34"}'),
    Calendar: vi.fn(async (request, options) => {
      if (JSON.parse(options).months > 120) throw 'The months must be a whole number from 1 to 120.'
      return 'BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\n' +
        'X-TALLOWIN-LEFT-OUT:1\r\nEND:VCALENDAR\r\n'
    }),
    ReadChoices: vi.fn(async () => JSON.stringify(saved)),
    SaveChoices: vi.fn(async () => null),
    // The plan in force: none until one is kept.
    kept: null,
    Keep: vi.fn(async (text) => {
      const request = JSON.parse(text)
      planner.kept = {
        kept: planner.kept ? '2027-01-09' : '2027-01-02', start: request.start, strategy: request.strategy,
        budget: request.budget || '45.00', toRecord: 1, added: [], earlier: [],
        months: [{ month: request.start, planned: '120.00', owed: '150.00' }], completed: null,
        thisMonth: { payments: 2, recorded: 0, planned: request.budget || '45.00', paid: '0.00' },
        debts: [{ id: 1, name: 'A', startBalance: '100.00', balance: '100.00', paidOff: '0.0', planned: '80.00' }],
      }
      return JSON.stringify({ kept: planner.kept.kept, start: request.start, months: 3, debtFree: '2027-03' })
    }),
    Track: vi.fn(async () => JSON.stringify(planner.kept)),
  }
  // A ledger with no entries yet; a test that records payments puts in its own.
  const ledger = {
    Progress: vi.fn(async () => '[]'), History: vi.fn(async () => '[]'), Latest: vi.fn(async () => '[]'),
    Missed: vi.fn(async () => '{"month":"2026-12","missed":[]}'),
  }
  // Each debt's own terms, kept with the debt.
  planner.terms = {
    stored: {},
    Read: vi.fn(async () => JSON.stringify(planner.terms.stored)),
    Save: vi.fn(async (id, text) => {
      planner.terms.stored = { ...planner.terms.stored, [id]: JSON.parse(text) }
      return text
    }),
  }
  globalThis.backend = { plan: { Planner: planner }, ledger: { Payments: ledger }, terms: { Terms: planner.terms } }
  return planner
}

const bills = [
  { id: 1, name: 'A', total: 100, interest: 12, monthlyMin: 10, monthlyActual: 20 },
  { id: 2, name: 'B', total: 50, interest: 0, monthlyMin: 5, monthlyActual: 25 },
]

// A frame of the page: its animation frame callbacks, then a task (the plan's figures take
// their first plan once "This month" has been drawn).
const nextFrame = async () => {
  if (vi.isFakeTimers()) vi.advanceTimersByTime(5)
  else await new Promise((resolve) => setTimeout(resolve, 5))
  await flushPromises()
}

async function mountCard(props = { bills }) {
  const wrapper = mount(PayoffPlan, { props, global: { plugins: [makeVuetify()] } })
  await flushPromises()
  await nextFrame()
  return wrapper
}

const blobText = (blob) => new Promise((resolve) => {
  const reader = new FileReader()
  reader.onload = () => resolve(reader.result)
  reader.readAsText(blob)
})

const textOf = (wrapper, selector) => wrapper.get(selector).text().replace(/\s+/g, ' ')

beforeEach(() => {
  vi.stubGlobal('requestAnimationFrame', (callback) => setTimeout(callback))
})
// A card left mounted would go on answering a later test's backend (its frames, its save).
enableAutoUnmount(afterEach)

afterEach(() => {
  delete globalThis.backend
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

describe('PayoffPlan', () => {
  // The window closing within the save's pause: the change is saved as the card goes.
  it('saves a change not saved yet when the card goes', async () => {
    vi.useFakeTimers()
    const planner = fakePlanner()
    const wrapper = await mountCard()
    await wrapper.get('.plan-budget input').setValue('70')
    await flushPromises()
    const saves = planner.SaveChoices.mock.calls.length
    wrapper.unmount()
    expect(planner.SaveChoices.mock.calls).toHaveLength(saves + 1)
    expect(JSON.parse(planner.SaveChoices.mock.calls.at(-1)[0]).budget).toBe('70')
    vi.advanceTimersByTime(1000)
    expect(planner.SaveChoices.mock.calls).toHaveLength(saves + 1)
  })

  // A comma-decimal format: the figures in it, the fields' sign after the number, typed
  // amounts sent as the planner reads them, and the calendar told how to write its amounts.
  it('follows the money format, in its figures, its fields and what it sends', async () => {
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    try {
      const planner = fakePlanner()
      const wrapper = await mountCard()
      expect(wrapper.get('.plan-summary').text()).toContain('paying 1,46\u00a0€ in interest')
      expect(wrapper.findAll('.plan-compare tbody tr')[0].text()).toBe('AvalancheMarch 202731,46\u00a0€')
      expect(wrapper.get('.plan-budget .v-text-field__suffix').text()).toBe('€')
      expect(wrapper.find('.plan-budget .v-text-field__prefix').exists()).toBe(false)
      expect(wrapper.get('.plan-budget input').element.value).toBe('45,00')
      await wrapper.get('.plan-budget input').setValue('1234,50')
      await flushPromises()
      expect(planner.requests.at(-1).budget).toBe('1234.50')
      await wrapper.get('.plan-extra-month input').setValue('2099-02')
      await wrapper.get('.plan-extra-amount input').setValue('750,5')
      await wrapper.findAll('button').find((button) => button.text() === 'Add extra').trigger('click')
      await flushPromises()
      expect(planner.requests.at(-1).extras).toEqual([{ month: '2099-02', amount: '750.5' }])
      expect(wrapper.get('.plan-extra span').text()).toBe('In February 2099: 750.5\u00a0€')
      URL.createObjectURL = vi.fn(() => 'blob:calendar')
      URL.revokeObjectURL = vi.fn()
      const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {})
      await wrapper.get('.plan-export-calendar').trigger('click')
      await flushPromises()
      expect(JSON.parse(planner.Calendar.mock.calls.at(-1)[1])).toEqual({
        months: 12, remindDays: 3, money: { prefix: '', suffix: '\u00a0€', negativePrefix: '-', negativeSuffix: '\u00a0€',
          group: '.', decimal: ',', groups: [3, 3], minimumGrouping: 1 },
      })
      click.mockRestore()
    } finally {
      setMoneySetting(defaultMoneySetting)
    }
  })

  it('shows the summary, the comparison, each debt with its warning and the skipped debts', async () => {
    fakePlanner()
    const wrapper = await mountCard()
    expect(textOf(wrapper, '.plan-summary')).toBe(
      'You are debt-free in March 2027 after 3 payments, paying $1.46 in interest. Against paying only the minimums ' +
        'it saves $4.44 of interest and is paid off 8 months sooner; against paying as today it saves $1.65 of ' +
        'interest and is paid off 3 months sooner.',
    )
    expect(wrapper.findAll('.plan-compare tbody tr').map((row) => row.text())).toEqual([
      'AvalancheMarch 20273$1.46', 'Minimums onlyNovember 202711$5.90', 'Current paymentsJune 20276$3.11',
    ])
    expect(wrapper.findAll('.plan-debts tbody tr')[1].text()).toContain('B is not paid off within 100 years.')
    expect(textOf(wrapper, '.plan-skipped')).toBe('Broken is left out of the plan: the total is not a number.')
    expect(wrapper.get('.plan-budget input').element.value).toBe('45.00')
  })

  it('shows a refused budget in words and the plan again once the budget is enough', async () => {
    const planner = fakePlanner()
    const wrapper = await mountCard()
    await wrapper.get('.plan-budget input').setValue('1')
    await flushPromises()
    expect(textOf(wrapper, '.plan-refusal')).toBe('The budget of 1.00 is 14.00 short of the minimum payments, which add up to 15.00.')
    expect(wrapper.find('.plan-summary').exists()).toBe(false)
    await wrapper.get('.plan-budget input').setValue('60')
    await flushPromises()
    expect(wrapper.find('.plan-refusal').exists()).toBe(false)
    expect(planner.requests.at(-1)).toEqual({
      strategy: 'avalanche', budget: '60', extras: [], start: currentMonth(), schedule: 'series',
    })
  })

  it('orders custom debts with the up and down buttons and sends the order', async () => {
    const planner = fakePlanner({ strategy: 'custom', budget: '', order: [2], extras: [] })
    const wrapper = await mountCard()
    expect(wrapper.findAll('.plan-order .v-list-item-title').map((item) => item.text())).toEqual(['1. B', '2. A'])
    expect(planner.requests.at(-1).order).toEqual([2, 1])
    await wrapper.get('[aria-label="Move A up"]').trigger('click')
    await flushPromises()
    expect(planner.requests.at(-1).order).toEqual([1, 2])
    expect(wrapper.get('[aria-label="Move A up"]').attributes('disabled')).toBeDefined()
  })

  it('adds and removes extras, solves for a month and saves the choices', async () => {
    vi.useFakeTimers()
    const planner = fakePlanner()
    const wrapper = await mountCard()
    await wrapper.get('.plan-extra-month input').setValue('2099-03')
    await wrapper.get('.plan-extra-amount input').setValue('500')
    await wrapper.findAll('button').find((button) => button.text() === 'Add extra').trigger('click')
    await flushPromises()
    expect(textOf(wrapper, '.plan-extra')).toBe('In March 2099: $500')
    expect(planner.requests.at(-1).extras).toEqual([{ month: '2099-03', amount: '500' }])
    await wrapper.get('.plan-debt-free-by input').setValue('2028-06')
    await wrapper.findAll('button').find((button) => button.text() === 'Find budget').trigger('click')
    await flushPromises()
    const { schedule, ...shown } = planner.requests.at(-1)
    expect(schedule).toBe('series')
    expect(planner.BudgetFor).toHaveBeenCalledWith(JSON.stringify(shown), '2028-06')
    expect(textOf(wrapper, '.plan-solved')).toContain('A budget of $812.34 a month makes you debt-free by June 2028.')
    await wrapper.findAll('button').find((button) => button.text() === 'Use this budget').trigger('click')
    await flushPromises()
    expect(planner.requests.at(-1).budget).toBe('812.34')
    await wrapper.get('[aria-label="Remove the extra payment in March 2099"]').trigger('click')
    await flushPromises()
    expect(wrapper.find('.plan-extra').exists()).toBe(false)
    vi.advanceTimersByTime(1000)
    expect(JSON.parse(planner.SaveChoices.mock.calls.at(-1)[0])).toEqual({
      strategy: 'avalanche', budget: '812.34', order: [], extras: [], terms: {}, budgetSteps: [],
    })
  })

  it('shows balances only and exports every column of the plan the card shows', async () => {
    const planner = fakePlanner()
    const saved = []
    URL.createObjectURL = vi.fn((blob) => saved.push(blob) && 'blob:plan')
    URL.revokeObjectURL = vi.fn()
    const wrapper = await mountCard()
    await wrapper.get('.plan-budget input').setValue('60')
    await flushPromises()
    expect(planner.requests.at(-1).schedule).toBe('series')
    await wrapper.get('.plan-export').trigger('click')
    await flushPromises()
    expect(planner.requests.at(-1)).toEqual({ strategy: 'avalanche', budget: '60', extras: [], start: currentMonth() })
    expect(await blobText(saved[0])).toBe(
      'Month,Date,Debt,Payment,Interest,Balance\r\n1,2027-01,A,55.00,1.00,46.00\r\n1,2027-01,B,5.00,0.00,45.00\r\n')
  })

  it('fetches the chart when a plan is answered and leaves it out while the schedule shows as a table', async () => {
    fakePlanner()
    const wrapper = await mountCard()
    expect(wrapper.find('.plan-chart-stub').exists()).toBe(true)
    await wrapper.get('.plan-show-table input').setValue(true)
    expect(wrapper.find('.plan-chart-stub').exists()).toBe(false)
    expect(wrapper.find('.plan-schedule').exists()).toBe(true)
  })

  it('gives a new plan to the chart at once and to the figures after the frame that draws it', async () => {
    const planner = fakePlanner()
    const answer = planner.Plan.getMockImplementation()
    const sooner = { '60.00': summary(2, '2027-02', '0.50'), '70.00': summary(1, '2027-01', '0.20') }
    planner.Plan.mockImplementation(async (text) => {
      const planned = JSON.parse(await answer(text))
      return JSON.stringify({ ...planned, plan: sooner[planned.budget] ?? planned.plan })
    })
    // Frames are drawn when the test says so.
    const frames = []
    vi.stubGlobal('requestAnimationFrame', (callback) => frames.push(callback))
    const drawFrames = async () => {
      while (frames.length) frames.shift()()
      await new Promise((resolve) => setTimeout(resolve))
    }
    const wrapper = await mountCard()
    await drawFrames()
    await wrapper.get('.plan-budget input').setValue('60.00')
    await flushPromises()
    expect(wrapper.findComponent({ name: 'PlanChart' }).props('answer').budget).toBe('60.00')
    expect(textOf(wrapper, '.plan-summary')).toContain('March 2027 after 3 payments')
    await drawFrames()
    expect(textOf(wrapper, '.plan-summary')).toContain('February 2027 after 2 payments')

    // Without a chart to draw first, the figures follow at once.
    await wrapper.get('.plan-show-table input').setValue(true)
    await wrapper.get('.plan-budget input').setValue('70.00')
    await flushPromises()
    expect(textOf(wrapper, '.plan-summary')).toContain('debt-free in January 2027')
  })

  it('plans from this month by the page clock', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date(2028, 1, 29, 23, 59))
    const planner = fakePlanner()
    const wrapper = await mountCard()
    expect(planner.requests.at(-1).start).toBe('2028-02')
    expect(textOf(wrapper, '.this-month caption')).toBe('Payments this month in your Avalanche plan (February 2028), by due date')
    expect(currentMonth(new Date(2027, 11, 31))).toBe('2027-12')
  })

  // The plan starts in January 2027: an extra dated before it is past, and can be removed.
  it('shows dated choices by their months, a past extra as past, new ones from this month', async () => {
    vi.useFakeTimers()  // the choices' save too, so that it cannot fire in a later test
    vi.setSystemTime(new Date(2027, 0, 20, 12))
    const planner = fakePlanner({
      strategy: 'avalanche', budget: '', order: [], extras: [{ month: '2026-12', amount: '40' }, { month: '2027-02', amount: '60' }],
      budgetSteps: [{ month: '2027-06', budget: '900.00' }],
    })
    const wrapper = await mountCard()
    expect(wrapper.findAll('.plan-extra').map((extra) => extra.text().replace(/\s+/g, ' '))).toEqual([
      'In December 2026: $40 (past: not in the plan)', 'In February 2027: $60',
    ])
    expect(textOf(wrapper, '.plan-budget-step')).toBe('From June 2027: $900.00')
    expect(wrapper.get('.plan-extra-month input').element.value).toBe('2027-01')
    expect(wrapper.get('.plan-step-month input').element.value).toBe('2027-01')
    await wrapper.get('[aria-label="Remove the extra payment in December 2026"]').trigger('click')
    await flushPromises()
    expect(planner.requests.at(-1).extras).toEqual([{ month: '2027-02', amount: '60' }])
    expect(planner.requests.at(-1).budgetSteps).toEqual([{ month: '2027-06', budget: '900.00' }])
    wrapper.unmount()
  })

  it('lists this month\'s payments above the card with their due days and total', async () => {
    fakePlanner()
    const wrapper = await mountCard()
    const panel = wrapper.get('.this-month')
    expect(panel.element.compareDocumentPosition(wrapper.get('.plan-summary').element) & Node.DOCUMENT_POSITION_FOLLOWING)
      .toBeTruthy()
    const rows = panel.findAll('tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()))
    expect(rows).toEqual([[`5 ${monthName()}`, 'BMonthly Actual $25.00', '$5.00', 'Record payment'],
      ['no due day', 'AMonthly Actual $20.00', '$1,055.00', 'Record payment']])
    expect(wrapper.findAll('.this-month-total th').map((cell) => cell.text())).toEqual(['Total', '$1,060.00', ''])
    expect(panel.findAll('.this-month-record').map((button) => button.attributes('aria-label')))
      .toEqual(['Record payment for B', 'Record payment for A'])
  })

  it('records a payment from a row with its estimated interest, shows it with Undo, and undoes it', async () => {
    // The balance was known three days before today; the clock is fixed so that the label's
    // year (left out within the same year) does not depend on the day the test runs.
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date(2027, 0, 5, 12))
    const today = todayText()
    const stored = []  // the fake ledger's entries
    const ledger = {
      Estimate: vi.fn(async (debtId, on) => JSON.stringify({ from: '2027-01-02', days: 3, balance: '50.00', rate: '12',
        interest: on === today ? '0.05' : '0.02', deferredEnded: on !== today })),
      Post: vi.fn(async (text) => {
        const entry = JSON.parse(text)
        if (Number(entry.amount) > 100) throw 'The payment of $500.00 pays more than the $50.05 owed on 3 January 2027.'
        stored.push({ id: stored.length + 1, kind: 'payment', debtId: entry.debtId, paidOn: entry.on,
          amount: Number(entry.amount).toFixed(2) })
        return '{}'
      }),
      Undo: vi.fn(async (debtId) => {
        stored.splice(stored.findLastIndex((payment) => payment.debtId === debtId), 1)
        return '{}'
      }),
      History: vi.fn(async (debtId) => JSON.stringify(stored.filter((payment) => payment.debtId === debtId).reverse())),
      Latest: vi.fn(async () => JSON.stringify([...new Map(stored.map((entry) => [entry.debtId, entry])).values()])),
      Progress: vi.fn(async () => '[]'),
    }
    fakePlanner()
    globalThis.backend.ledger = { Payments: ledger }
    await import('../src/components/EntryDialog.vue')
    const wrapper = mount(PayoffPlan, { props: { bills }, global: { plugins: [makeVuetify()] }, attachTo: document.body })
    await flushPromises()
    const row = () => wrapper.findAll('.this-month tbody tr')[0]
    await row().get('.this-month-record').trigger('click')
    await flushPromises()
    const dialog = () => document.querySelector('.payment-form')
    expect(dialog().querySelector('h2').textContent).toBe('Record payment: B')
    const amount = dialog().querySelector('.payment-amount input')
    const date = dialog().querySelector('.payment-date input')
    const interest = dialog().querySelector('.payment-interest input')
    expect([amount.value, date.value, interest.value]).toEqual(['5.00', today, '0.05'])
    expect(ledger.Estimate).toHaveBeenLastCalledWith(2, today)
    expect(dialog().querySelector('.payment-interest label').textContent).toBe('Interest since 2 January (3 days)')
    expect(dialog().querySelector('.entry-effect').textContent).toBe('$4.95 off the balance; $45.05 owed after it')
    expect(dialog().querySelector('.entry-deferred')).toBe(null)
    // In the month after a deferred intro the estimate leaves its charge-back to the statement.
    date.value = '2027-01-03'
    date.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(dialog().querySelector('.entry-deferred').textContent.trim())
      .toBe('The interest the intro deferred is not in this estimate: your statement brings it.')
    date.value = today
    date.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(dialog().querySelector('.entry-deferred')).toBe(null)
    const press = async (name) => {
      ;[...dialog().querySelectorAll('button')].find((button) => button.textContent.trim() === name).click()
      await flushPromises()
    }
    // Refused: the dialog stays with the reason, and nothing changes.
    amount.value = '500'
    amount.dispatchEvent(new Event('input'))
    await press('Save')
    expect(dialog().querySelector('.payment-refusal').textContent.trim())
      .toBe('The payment of $500.00 pays more than the $50.05 owed on 3 January 2027.')
    expect(wrapper.emitted('paymentsChanged')).toBeUndefined()
    amount.value = '5.25'
    amount.dispatchEvent(new Event('input'))
    await press('Save')
    expect(JSON.parse(ledger.Post.mock.lastCall[0]))
      .toEqual({ kind: 'payment', debtId: 2, on: today, amount: '5.25', interest: '0.05' })
    expect(wrapper.emitted('paymentsChanged')).toHaveLength(1)
    expect(row().get('.this-month-paid').text()).toBe(`Paid $5.25 on ${Number(today.slice(8))} ${monthName()}`)
    expect(row().get('.this-month-undo').attributes('aria-label')).toBe('Undo the payment to B')
    expect(wrapper.findAll('.this-month tbody tr')[1].find('.this-month-paid').exists()).toBe(false)
    await row().get('.this-month-undo').trigger('click')
    await flushPromises()
    expect(ledger.Undo).toHaveBeenCalledWith(2)
    expect(wrapper.emitted('paymentsChanged')).toHaveLength(2)
    expect(row().find('.this-month-paid').exists()).toBe(false)
    expect(document.activeElement).toBe(row().get('.this-month-record').element)
    wrapper.unmount()
  })

  it('says so when there is nothing to pay, and points to the card when the plan is refused', async () => {
    const planner = fakePlanner()
    const answer = planner.Plan.getMockImplementation()
    planner.Plan.mockImplementation(async (text) => {
      const planned = JSON.parse(await answer(text))
      return JSON.stringify({ ...planned, firstMonth: { date: planned.start, payments: [], total: '0.00' } })
    })
    const wrapper = await mountCard({ bills: [] })
    expect(textOf(wrapper, '.this-month-empty')).toBe('No debts to pay this month.')
    expect(wrapper.find('.this-month-table').exists()).toBe(false)
    await wrapper.get('.plan-budget input').setValue('1')
    await flushPromises()
    expect(textOf(wrapper, '.this-month-waiting')).toBe('No plan to pay from: see the Payoff Plan below.')
  })

  it('exports the plan on screen as a calendar with its options, and shows a refusal', async () => {
    const planner = fakePlanner()
    const saved = []
    URL.createObjectURL = vi.fn((blob) => saved.push(blob) && 'blob:calendar')
    URL.revokeObjectURL = vi.fn()
    const clicked = []
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function () { clicked.push(this.download) })
    const wrapper = await mountCard()
    await wrapper.get('.plan-budget input').setValue('60')
    await wrapper.get('.calendar-months input').setValue('24')
    await wrapper.get('.calendar-remind-days input').setValue('0')
    await wrapper.get('.plan-export-calendar').trigger('click')
    await flushPromises()
    const [request, options] = planner.Calendar.mock.calls.at(-1)
    expect(JSON.parse(request)).toEqual({ strategy: 'avalanche', budget: '60', extras: [], start: currentMonth() })
    expect(JSON.parse(options)).toEqual({ months: 24, remindDays: 0 })
    expect(clicked).toEqual(['debt-payments.ics'])
    expect(saved[0].type).toBe('text/calendar')
    expect(await blobText(saved[0])).toContain('BEGIN:VCALENDAR')
    expect(textOf(wrapper, '.calendar-note')).toBe('Saved debt-payments.ics with 2 payments. 1 debt has no due day and is left out.')
    await wrapper.get('.calendar-months input').setValue('121')
    await wrapper.get('.plan-export-calendar').trigger('click')
    await flushPromises()
    expect(textOf(wrapper, '.calendar-problem')).toBe('The months must be a whole number from 1 to 120.')
    expect(wrapper.find('.calendar-note').exists()).toBe(false)
    expect(clicked).toHaveLength(1)
    click.mockRestore()
  })

  it('sets a debt\'s terms in its dialog, sends them, shows its figures and saves them', async () => {
    vi.useFakeTimers()
    // The figures follow a frame late: that frame on the same fake clock.
    vi.stubGlobal('requestAnimationFrame', (callback) => setTimeout(callback))
    const planner = fakePlanner()
    await import('../src/components/TermsDialog.vue')
    const wrapper = await mountCard()
    const figuresOfA = () => wrapper.findAll('.plan-debts tbody tr')[0].findAll('.plan-statement').map((line) => line.text())
    expect(figuresOfA()).toEqual(['Minimums only: 11 months, $1,750.66', 'Clear in 36 months: $35.66 a month, $1,283.41'])
    await wrapper.get('[aria-label="Terms of A"]').trigger('click')
    await flushPromises()
    const dialog = () => document.querySelector('.plan-terms-form')
    expect(dialog().textContent).toContain('Terms of A')
    const field = (selector) => dialog().querySelector(`${selector} input`)
    const type = async (selector, value) => {
      field(selector).value = value
      field(selector).dispatchEvent(new Event('input'))
      await flushPromises()
    }
    const click = async (element) => {
      element.click()
      await flushPromises()
    }
    await click(dialog().querySelectorAll('.terms-minimum-kind input')[1])
    await type('.terms-percent', '2')
    await type('.terms-floor', '25')
    await click(field('.terms-has-intro'))
    await type('.terms-intro-until', '')
    expect(dialog().textContent).toContain('The last month at the intro rate')
    expect(dialog().querySelector('.terms-save').disabled).toBe(true)
    await type('.terms-intro-until', '2027-12')
    expect(dialog().textContent).toContain('0% until December 2027')
    await click(field('.terms-deferred'))
    await click(dialog().querySelector('.terms-save'))
    expect(planner.requests.at(-1).terms).toEqual({
      1: { minimum: { percent: '2', floor: '25', plusInterest: false }, intro: { rate: '0', until: '2027-12', deferred: true } },
    })
    vi.advanceTimersByTime(1000)
    await flushPromises()
    expect(figuresOfA()[0]).toBe('Minimums only: 7 years 4 months, $1,750.66')
    // The debt's own terms are kept with it; the choices keep only which debts are left out.
    expect(planner.terms.Save).toHaveBeenCalledTimes(1)
    expect(planner.terms.Save.mock.calls[0][0]).toBe(1)
    expect(JSON.parse(planner.terms.Save.mock.calls[0][1])).toEqual(planner.requests.at(-1).terms[1])
    expect(JSON.parse(planner.SaveChoices.mock.calls.at(-1)[0]).terms).toEqual({})
    // Opened again, the dialog shows what was saved.
    await wrapper.get('[aria-label="Terms of A"]').trigger('click')
    await flushPromises()
    expect(field('.terms-percent').value).toBe('2')
    expect(field('.terms-intro-until').value).toBe('2027-12')
    expect(field('.terms-deferred').checked).toBe(true)
    wrapper.unmount()
  })

  // Terms stored with a debt are planned and shown; leaving it out is saved with the choices.
  it('plans under the terms stored with each debt, and keeps leaving one out a choice', async () => {
    vi.useFakeTimers()
    const planner = fakePlanner()
    planner.terms.stored = { 2: { intro: { rate: '0', until: '2027-12' } } }
    await import('../src/components/TermsDialog.vue')
    const wrapper = await mountCard()
    expect(planner.planned.at(-1).terms).toEqual({ 2: { intro: { rate: '0', until: '2027-12' } } })
    await wrapper.get('[aria-label="Terms of B"]').trigger('click')
    await flushPromises()
    const dialog = () => document.querySelector('.plan-terms-form')
    expect(dialog().querySelector('.terms-intro-until input').value).toBe('2027-12')
    dialog().querySelector('.terms-left-out input').click()
    await flushPromises()
    dialog().querySelector('.terms-save').click()
    await flushPromises()
    expect(planner.requests.at(-1).terms).toEqual({ 2: { intro: { rate: '0', until: '2027-12', deferred: false }, leftOut: true } })
    vi.advanceTimersByTime(1000)
    await flushPromises()
    expect(JSON.parse(planner.SaveChoices.mock.calls.at(-1)[0]).terms).toEqual({ 2: { leftOut: true } })
    // The intro as the dialog gives it back is the one stored: nothing of the debt's own changed.
    expect(planner.terms.Save).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it('leaves a debt out through its terms and brings it back from the Left out line', async () => {
    vi.stubGlobal('requestAnimationFrame', (callback) => setTimeout(callback))
    const planner = fakePlanner()
    const wrapper = await mountCard()
    expect(wrapper.find('.plan-left-out').exists()).toBe(false)
    await wrapper.get('[aria-label="Terms of B"]').trigger('click')
    await flushPromises()
    document.querySelector('.plan-terms-form .terms-left-out input').click()
    await flushPromises()
    document.querySelector('.plan-terms-form .terms-save').click()
    await flushPromises()
    expect(planner.requests.at(-1).terms).toEqual({ 2: { leftOut: true } })
    expect(wrapper.findAll('.plan-left-out-debt').map((debt) => debt.text().replace(/\s+/g, ' '))).toEqual(['B Bring back'])
    await vi.waitFor(() => expect(wrapper.findAll('.plan-debts tbody tr').map((row) => row.find('td:nth-child(2)').text()))
      .toEqual([expect.stringContaining('A')]), { timeout: 20_000 })
    await wrapper.get('[aria-label="Bring back B"]').trigger('click')
    await flushPromises()
    expect(planner.requests.at(-1).terms).toBeUndefined()
    expect(wrapper.find('.plan-left-out').exists()).toBe(false)
    wrapper.unmount()
  })

  it('restores saved terms and budget changes, and saves only the terms of stored debts', async () => {
    vi.useFakeTimers()
    const planner = fakePlanner({
      strategy: 'avalanche', budget: '', order: [], extras: [],
      terms: { 1: { leftOut: true }, 70: { minimum: { percent: '2', floor: '0', plusInterest: true } } },
      budgetSteps: [{ month: '2027-07', budget: '1200.00' }],
    })
    const wrapper = await mountCard()
    expect(planner.requests.at(-1).budgetSteps).toEqual([{ month: '2027-07', budget: '1200.00' }])
    expect(wrapper.findAll('.plan-left-out-debt').map((debt) => debt.text().replace(/\s+/g, ' '))).toEqual(['A Bring back'])
    expect(textOf(wrapper, '.plan-budget-step')).toBe('From July 2027: $1,200.00')
    // A's minimum no longer counts: the slider starts at B's.
    expect(wrapper.findComponent({ name: 'VSlider' }).props('min')).toBe(5)
    await wrapper.get('.plan-budget input').setValue('70')
    vi.advanceTimersByTime(1000)
    expect(JSON.parse(planner.SaveChoices.mock.calls.at(-1)[0]).terms).toEqual({ 1: { leftOut: true } })
  })

  it('adds, changes and removes budget changes', async () => {
    const planner = fakePlanner()
    const wrapper = await mountCard()
    const addChange = async (month, amount) => {
      await wrapper.get('.plan-step-month input').setValue(month)
      await wrapper.get('.plan-step-budget input').setValue(amount)
      await wrapper.findAll('button').find((button) => button.text() === 'Add change').trigger('click')
      await flushPromises()
    }
    await addChange('2027-07', '1200')
    planner.BudgetFor.mockResolvedValueOnce('{"budget":"812.34","stepsIgnored":true}')
    await wrapper.get('.plan-debt-free-by input').setValue('2028-06')
    await wrapper.findAll('button').find((button) => button.text() === 'Find budget').trigger('click')
    await flushPromises()
    expect(textOf(wrapper, '.plan-solved')).toContain('A budget of $812.34 a month makes you debt-free by June 2028. ' +
      'It is one budget for every month: the budget changes are left aside.')
    await addChange('2027-03', '900')
    expect(wrapper.findAll('.plan-budget-step').map((step) => step.text())).toEqual([
      'From March 2027: $900.00', 'From July 2027: $1,200.00',
    ])
    expect(planner.requests.at(-1).budgetSteps).toEqual([{ month: '2027-03', budget: '900' }, { month: '2027-07', budget: '1200' }])
    await wrapper.get('[aria-label="Change the budget change from July 2027"]').trigger('click')
    expect(wrapper.get('.plan-step-month input').element.value).toBe('2027-07')
    expect(wrapper.get('.plan-step-budget input').element.value).toBe('1200')
    await addChange('2027-07', '1500')
    expect(planner.requests.at(-1).budgetSteps).toEqual([{ month: '2027-03', budget: '900' }, { month: '2027-07', budget: '1500' }])
    await wrapper.get('[aria-label="Remove the budget change from March 2027"]').trigger('click')
    await flushPromises()
    expect(planner.requests.at(-1).budgetSteps).toEqual([{ month: '2027-07', budget: '1500' }])
    await wrapper.get('[aria-label="Remove the budget change from July 2027"]').trigger('click')
    await flushPromises()
    expect(planner.requests.at(-1).budgetSteps).toBeUndefined()
  })

  it('shows a warning about the whole plan above the tables', async () => {
    const planner = fakePlanner()
    const answer = planner.Plan.getMockImplementation()
    const text = 'In 7 months from payment 3 on, the budget falls short of the minimum payments, by up to 30.00; ' +
      'every minimum is paid in full all the same.'
    planner.Plan.mockImplementation(async (request) => {
      const planned = JSON.parse(await answer(request))
      return JSON.stringify({ ...planned, warnings: [...planned.warnings, { text, firstMonth: 3, months: 7, short: '30.00' }] })
    })
    const wrapper = await mountCard()
    expect(textOf(wrapper, '.plan-budget-warning')).toBe(text)
    expect(wrapper.findAll('.plan-debts .plan-warning').map((warning) => warning.text())).not.toContain(text)
  })

  // The slider runs from the first month's minimums the planner answers. A budget it refuses,
  // even the saved one at start, still gives them: the same question at the largest budget it
  // reads, without the budget changes, answers them, so the slider leads back to a plan.
  it('offers the budgets from the planner\'s first-month minimums, also when it refuses the budget', async () => {
    const planner = fakePlanner({ strategy: 'avalanche', budget: '1', order: [], extras: [],
      budgetSteps: [{ month: 7, budget: '1200.00' }] })
    const wrapper = await mountCard()
    const slider = () => wrapper.findComponent({ name: 'VSlider' })
    expect(wrapper.find('.plan-refusal').exists()).toBe(true)
    expect([slider().props('min'), slider().props('max')]).toEqual([15, 115])
    expect(planner.requests.at(-1)).toMatchObject({ budget: '100000000000.00', budgetSteps: [], schedule: 'series' })
    await wrapper.get('.plan-budget input').setValue('70')
    await flushPromises()
    expect(wrapper.find('.plan-refusal').exists()).toBe(false)
    expect([slider().props('min'), slider().props('max')]).toEqual([15, 115])
  })

  it('plans again when the debts change', async () => {
    const planner = fakePlanner()
    const wrapper = await mountCard()
    const asked = planner.Plan.mock.calls.length
    await wrapper.setProps({ bills: [bills[0]] })
    await flushPromises()
    expect(planner.Plan.mock.calls.length).toBe(asked + 1)
  })
})

const monthName = () => new Date().toLocaleString('en-US', { month: 'long' })

describe('ThisMonth', () => {
  const answer = {
    firstMonth: {
      date: '2028-02',
      payments: [{ id: 4, name: 'Card', due: '2028-02-29', amount: '120.50' }, { id: 7, name: 'Gym', due: null, amount: '30' }],
      total: '150.50',
    },
  }

  it('gives each row an actions slot that receives its payment', () => {
    const wrapper = mount(ThisMonth, {
      props: { answer },
      slots: { actions: '<template #actions="{ payment }"><button class="record">Record {{ payment.name }}</button></template>' },
      global: { plugins: [makeVuetify()] },
    })
    expect(wrapper.findAll('tbody .record').map((button) => button.text())).toEqual(['Record Card', 'Record Gym'])
    expect(wrapper.findAll('thead th')).toHaveLength(4)
    expect(wrapper.findAll('tbody tr')[0].findAll('td').map((cell) => cell.text()).slice(0, 3))
      .toEqual(['29 February', 'Card', '$120.50'])
  })

  // A long month shows its first rows with the card and the rest over the next frames, all in
  // due order with their buttons; the total is the whole month's from the start.
  it('shows every row of a long month, the first ones at once', async () => {
    vi.useFakeTimers()
    try {
      const month = (count, amount) => ({
        firstMonth: {
          date: '2028-02',
          payments: Array.from({ length: count }, (_, i) => ({ id: i + 1, name: `Debt ${i + 1}`, due: null, amount })),
          total: (count * Number(amount)).toFixed(2),
        },
      })
      const wrapper = mount(ThisMonth, {
        props: { answer: month(250, '2.00') },
        slots: { actions: '<template #actions="{ payment }"><button class="record">Record {{ payment.name }}</button></template>' },
        global: { plugins: [makeVuetify()] },
      })
      const names = () => wrapper.findAll('tbody .this-month-debt').map((cell) => cell.text())
      const shownFirst = names().length
      expect(shownFirst).toBeGreaterThan(0)
      expect(shownFirst).toBeLessThan(250)
      expect(wrapper.get('.this-month-total').text()).toContain('$500.00')
      await vi.runAllTimersAsync()
      expect(names()).toEqual(Array.from({ length: 250 }, (_, i) => `Debt ${i + 1}`))
      expect(wrapper.findAll('tbody .record')).toHaveLength(250)
      // A new plan of as many rows patches them all at once; fewer rows, only those.
      await wrapper.setProps({ answer: month(250, '3.00') })
      expect(wrapper.findAll('tbody .this-month-amount').map((cell) => cell.text())).toEqual(Array(250).fill('$3.00'))
      await wrapper.setProps({ answer: month(2, '3.00') })
      expect(names()).toEqual(['Debt 1', 'Debt 2'])
      wrapper.unmount()
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('PayoffPlan keeping a plan', () => {
  it('keeps the plan shown and then shows its progress', async () => {
    const planner = fakePlanner()
    const wrapper = await mountCard()
    expect(wrapper.find('.plan-progress').exists()).toBe(false)
    await wrapper.get('.plan-keep').trigger('click')
    await flushPromises()
    expect(planner.Keep).toHaveBeenCalledTimes(1)
    // The request of the plan shown, without the card's balances-only schedule.
    const { schedule, ...shown } = planner.requests.at(-1)
    expect(schedule).toBe('series')
    expect(JSON.parse(planner.Keep.mock.calls[0][0])).toEqual(shown)
    expect(textOf(wrapper, '.plan-kept-note')).toBe('The plan in force was kept on 2 January 2027.')
    // Kept today: no month of it has run through, and none of this month's payments is due yet.
    expect(textOf(wrapper, '.progress-sentence')).toBe('On track: the plan you kept on 2 January 2027 starts this month.')
    expect(textOf(wrapper, '.progress-this-month')).toBe('This month: 0 of 2 payments recorded, $0.00 of $45.00.')
  })

  // With a plan in force, keeping another asks first; Cancel keeps the one in force.
  it('asks before replacing the plan in force', async () => {
    const planner = fakePlanner()
    const wrapper = await mountCard()
    await wrapper.get('.plan-keep').trigger('click')
    await flushPromises()
    await wrapper.get('.plan-keep').trigger('click')
    await flushPromises()
    const dialog = () => document.querySelector('.keep-confirm')
    expect(dialog().textContent).toContain('The plan you kept on 2 January 2027 stops being the one')
    const button = (text) => [...dialog().querySelectorAll('button')].find((b) => b.textContent.trim() === text)
    button('Cancel').click()
    await flushPromises()
    expect(planner.Keep).toHaveBeenCalledTimes(1)
    await wrapper.get('.plan-keep').trigger('click')
    await flushPromises()
    button('Keep this plan').click()
    await flushPromises()
    expect(planner.Keep).toHaveBeenCalledTimes(2)
    expect(textOf(wrapper, '.plan-kept-note')).toBe('The plan in force was kept on 9 January 2027.')
    wrapper.unmount()
  })

  it('tells the page its month count for the totals', async () => {
    fakePlanner()
    const wrapper = await mountCard()
    expect(wrapper.emitted('planMonths').at(-1)).toEqual([3])
  })

  it('tells the page what its plan makes of each debt, for the table\'s Payments Left, once per change', async () => {
    fakePlanner()
    const wrapper = await mountCard()
    expect([...wrapper.emitted('paymentsLeftTexts').at(-1)[0]]).toEqual([
      [1, 'Without interest. The Payoff Plan pays A off in 2 payments (February 2027).'],
      [2, 'Without interest. The Payoff Plan pays B off in 3 payments (March 2027).'],
      [9, 'Without interest. The Payoff Plan leaves Broken out: the total is not a number.'],
    ])
    const sent = wrapper.emitted('paymentsLeftTexts').length
    await wrapper.get('.plan-budget input').setValue('70')
    await flushPromises()
    await nextFrame()
    expect(wrapper.emitted('paymentsLeftTexts')).toHaveLength(sent)
  })
})

describe('calendarSummary', () => {
  it.each([
    ['BEGIN:VCALENDAR\r\nX-TALLOWIN-LEFT-OUT:0\r\nEND:VCALENDAR\r\n', 'Saved debt-payments.ics with 0 payments.'],
    ['BEGIN:VEVENT\r\nEND:VEVENT\r\nX-TALLOWIN-LEFT-OUT:0\r\n', 'Saved debt-payments.ics with 1 payment.'],
    ['BEGIN:VEVENT\r\nX-TALLOWIN-LEFT-OUT:3\r\n',
      'Saved debt-payments.ics with 1 payment. 3 debts have no due day and are left out.'],
  ])('%j', (text, summary) => {
    expect(calendarSummary(text)).toBe(summary)
  })
})

describe('lastPaymentIn', () => {
  const history = [{ id: 2, paidOn: '2027-03-09' }, { id: 5, paidOn: '2027-02-27' }, { id: 1, paidOn: '2027-02-01' }]
  it('gives the last recorded payment when it is of the month', () => {
    expect(lastPaymentIn(history, '2027-02')).toEqual({ id: 5, paidOn: '2027-02-27' })
    expect(lastPaymentIn(history, '2027-03')).toBe(null)  // recorded before the back-dated one
    expect(lastPaymentIn([], '2027-03')).toBe(null)
    // A charge or statement recorded after it is what Undo would take back: no payment to show.
    expect(lastPaymentIn([{ id: 6, kind: 'charge', paidOn: '2027-02-28' }, ...history], '2027-02')).toBe(null)
    expect(lastPaymentIn([{ id: 6, kind: 'payment', paidOn: '2027-02-28' }, ...history], '2027-02')?.id).toBe(6)
    expect(todayText(new Date(2027, 0, 5))).toBe('2027-01-05')
  })
})

// This month and last month's missed payments against a ledger that answers as the native
// one does: a payment dated in the missed month, or a dismissal, takes a debt off the list.
describe('This month on a fixed clock', () => {
  // Today is 20 January 2027: Visa was due on the 15th, Car is due on the 25th, Phone was due
  // on the 10th and paid on the 9th; Rent is due today.
  const today = '2027-01-20'
  const payments = [
    { id: 3, name: 'Phone', due: '2027-01-10', amount: '30.00' },
    { id: 1, name: 'Visa', due: '2027-01-15', amount: '145.00' },
    { id: 4, name: 'Rent', due: '2027-01-20', amount: '900.00' },
    { id: 2, name: 'Car', due: '2027-01-25', amount: '310.00' },
  ]
  const debts = [
    { id: 1, name: 'Visa', total: 2000, interest: 19.99, monthlyMin: 40, monthlyActual: 200 },
    { id: 2, name: 'Car', total: 9000, interest: 4.5, monthlyMin: 310, monthlyActual: 310 },
    { id: 3, name: 'Phone', total: 300, interest: 0, monthlyMin: 30, monthlyActual: 30 },
    { id: 4, name: 'Rent', total: 900, interest: 0, monthlyMin: 900, monthlyActual: 900 },
  ]
  const lastMonth = [
    { debtId: 1, name: 'Visa', due: '2026-12-15', amount: '145.00', from: 'plan' },
    { debtId: 2, name: 'Car', due: '2026-12-25', amount: '310.00', from: 'monthlyActual' },
  ]

  // The planner answers this month's rows above; the ledger keeps its entries and dismissals
  // across mounts, as the native one keeps them in debt.db.
  function fakeBackend(saved) {
    const planner = fakePlanner(saved)
    const plan = planner.Plan
    planner.Plan = vi.fn(async (text) => {
      const answer = JSON.parse(await plan(text))
      const total = payments.reduce((sum, payment) => sum + toCents(payment.amount), 0)
      return JSON.stringify({ ...answer, firstMonth: { date: '2027-01', payments, total: (total / 100).toFixed(2), minimums: '0.00' } })
    })
    const stored = [{ id: 1, kind: 'payment', debtId: 3, paidOn: '2027-01-09', amount: '30.00' }]
    const dismissed = new Set()
    const missed = () => ({
      month: '2026-12',
      missed: lastMonth.filter((payment) => !dismissed.has(payment.debtId) &&
        !stored.some((entry) => entry.debtId === payment.debtId && entry.paidOn.startsWith('2026-12-'))),
    })
    const ledger = {
      stored,
      Estimate: vi.fn(async () => JSON.stringify({ from: '2026-11-30', days: 15, balance: '2000.00', rate: '19.99',
        interest: '16.43' })),
      Post: vi.fn(async (text) => {
        const entry = JSON.parse(text)
        stored.push({ id: stored.length + 1, kind: entry.kind, debtId: entry.debtId, paidOn: entry.on,
          amount: Number(entry.amount).toFixed(2) })
        return '{}'
      }),
      History: vi.fn(async (debtId) => JSON.stringify(stored.filter((entry) => entry.debtId === debtId).reverse())),
      Latest: vi.fn(async () => JSON.stringify([...new Map(stored.map((entry) => [entry.debtId, entry])).values()])),
      Progress: vi.fn(async () => '[]'),
      Missed: vi.fn(async () => JSON.stringify(missed())),
      Dismiss: vi.fn(async (debtId, month) => {
        if (month !== '2026-12') throw `Nothing was missed in ${month}.`
        dismissed.add(debtId)
        return JSON.stringify(missed())
      }),
    }
    globalThis.backend.ledger = { Payments: ledger }
    return { planner, ledger }
  }

  async function mountMonth() {
    const wrapper = mount(PayoffPlan, { props: { bills: debts }, global: { plugins: [makeVuetify()] }, attachTo: document.body })
    await flushPromises()
    await nextFrame()
    return wrapper
  }

  const rowTexts = (wrapper) => wrapper.findAll('.this-month tbody tr').map((row) => ({
    name: row.get('.this-month-debt').element.firstChild.textContent.trim(),
    overdue: row.find('.this-month-overdue').exists() ? row.get('.this-month-overdue').text() : '',
    actual: row.find('.this-month-actual').exists() ? row.get('.this-month-actual').text() : '',
  }))
  const missedRows = (wrapper) => wrapper.findAll('.missed-payment').map((row) => row.get('.missed-payment-text').text())

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date(2027, 0, 20, 12))
  })

  it('names the plan, notes a Monthly Actual that differs and marks a passed due day with nothing paid', async () => {
    fakeBackend({ strategy: 'snowball', budget: '', order: [], extras: [] })
    const wrapper = await mountMonth()
    expect(textOf(wrapper, '.this-month caption'))
      .toBe('Payments this month in your Snowball plan (January 2027), by due date')
    expect(rowTexts(wrapper)).toEqual([
      { name: 'Phone', overdue: '', actual: '' },  // paid on the 9th
      { name: 'Visa', overdue: 'Overdue since 15 January', actual: 'Monthly Actual $200.00' },
      { name: 'Rent', overdue: '', actual: '' },  // due today: not late yet
      { name: 'Car', overdue: '', actual: '' },
    ])
    expect(wrapper.findAll('.this-month tbody tr')[0].get('.this-month-paid').text()).toBe('Paid $30.00 on 9 January')
  })

  it('takes the overdue chip away once a payment is recorded in the month', async () => {
    const { ledger } = fakeBackend()
    await import('../src/components/EntryDialog.vue')
    const wrapper = await mountMonth()
    expect(textOf(wrapper, '.this-month caption')).toContain('in your Avalanche plan')
    await wrapper.findAll('.this-month tbody tr')[1].get('.this-month-record').trigger('click')
    await flushPromises()
    const dialog = document.querySelector('.payment-form')
    expect(dialog.querySelector('.payment-date input').value).toBe(today)
    ;[...dialog.querySelectorAll('button')].find((button) => button.textContent.trim() === 'Save').click()
    await flushPromises()
    expect(JSON.parse(ledger.Post.mock.lastCall[0])).toMatchObject({ kind: 'payment', debtId: 1, on: today, amount: '145.00' })
    expect(rowTexts(wrapper).map((row) => row.overdue)).toEqual(['', '', '', ''])
  })

  it('lists last month\'s missed payments above the month and records one dated in that month', async () => {
    const { ledger } = fakeBackend()
    await import('../src/components/EntryDialog.vue')
    const wrapper = await mountMonth()
    const card = wrapper.get('.missed-payments')
    expect(card.element.compareDocumentPosition(wrapper.get('.this-month').element) & Node.DOCUMENT_POSITION_FOLLOWING)
      .toBeTruthy()
    expect(card.get('h2').text()).toBe('Missed in December')
    expect(missedRows(wrapper)).toEqual(['Visa: $145.00, due 15 December 2026', 'Car: $310.00, due 25 December 2026'])
    expect(card.findAll('.missed-payment-from').map((from) => from.text())).toEqual(['as in your plan', 'its Monthly Actual'])
    expect(card.findAll('.missed-record').map((button) => button.attributes('aria-label')))
      .toEqual(['Record payment for Visa in December', 'Record payment for Car in December'])
    await card.get('.missed-record').trigger('click')
    await flushPromises()
    const dialog = document.querySelector('.payment-form')
    expect(dialog.querySelector('h2').textContent).toBe('Record payment: Visa')
    expect([dialog.querySelector('.payment-amount input').value, dialog.querySelector('.payment-date input').value])
      .toEqual(['145.00', '2026-12-15'])
    expect(ledger.Estimate).toHaveBeenLastCalledWith(1, '2026-12-15')
    ;[...dialog.querySelectorAll('button')].find((button) => button.textContent.trim() === 'Save').click()
    await flushPromises()
    expect(JSON.parse(ledger.Post.mock.lastCall[0])).toMatchObject({ debtId: 1, on: '2026-12-15', amount: '145.00' })
    expect(missedRows(wrapper)).toEqual(['Car: $310.00, due 25 December 2026'])
    // December's payment is not January's: Visa is still overdue this month.
    expect(rowTexts(wrapper)[1].overdue).toBe('Overdue since 15 January')
  })

  it('dismisses a missed payment for good, the focus moving on, and the list goes when empty', async () => {
    const { ledger } = fakeBackend()
    let wrapper = await mountMonth()
    await wrapper.get('.missed-dismiss').trigger('click')
    await flushPromises()
    expect(ledger.Dismiss).toHaveBeenLastCalledWith(1, '2026-12')
    expect(missedRows(wrapper)).toEqual(['Car: $310.00, due 25 December 2026'])
    expect(document.activeElement).toBe(wrapper.get('.missed-dismiss').element)
    wrapper.unmount()
    // A reload reads the ledger again: the dismissed one stays away.
    wrapper = await mountMonth()
    expect(missedRows(wrapper)).toEqual(['Car: $310.00, due 25 December 2026'])
    await wrapper.get('.missed-dismiss').trigger('click')
    await flushPromises()
    expect(wrapper.find('.missed-payments').exists()).toBe(false)
    expect(document.activeElement).toBe(wrapper.get('.this-month-record').element)
  })

  it('shows a refused dismissal and keeps the list; a ledger that cannot answer shows none', async () => {
    const { ledger } = fakeBackend()
    ledger.Dismiss.mockImplementationOnce(async () => { throw 'The ledger cannot be written.' })
    const wrapper = await mountMonth()
    await wrapper.get('.missed-dismiss').trigger('click')
    await flushPromises()
    expect(textOf(wrapper, '.missed-problem')).toBe('The ledger cannot be written.')
    expect(missedRows(wrapper)).toHaveLength(2)
    wrapper.unmount()
    ledger.Missed.mockImplementation(async () => { throw 'busy' })
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const again = await mountMonth()
    expect(again.find('.missed-payments').exists()).toBe(false)
    expect(again.findAll('.this-month tbody tr')).toHaveLength(4)
    log.mockRestore()
  })

  it('calls nothing overdue before the entries are read', async () => {
    const { ledger } = fakeBackend()
    ledger.Latest.mockImplementation(() => new Promise(() => {}))
    const wrapper = await mountMonth()
    expect(rowTexts(wrapper).map((row) => row.overdue)).toEqual(['', '', '', ''])
  })
})
