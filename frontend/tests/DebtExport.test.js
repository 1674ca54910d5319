import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import DebtExport from '../src/components/DebtExport.vue'
import { makeVuetify } from '../src/plugins/vuetify'

function readText(blob) {
  return new Promise((resolve) => {
    const reader = new FileReader()
    reader.onload = () => resolve(reader.result)
    reader.readAsText(blob)
  })
}

let files
let clicked

beforeEach(() => {
  files = []
  clicked = []
  URL.createObjectURL = vi.fn((blob) => {
    files.push(blob)
    return `blob:test/${files.length}`
  })
  URL.revokeObjectURL = vi.fn()
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function click() {
    clicked.push({ href: this.href, download: this.download, attached: document.body.contains(this) })
  })
  vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const mountExport = (bills) =>
  mount(DebtExport, { props: { bills }, global: { plugins: [makeVuetify()] } })

describe('DebtExport', () => {
  it('downloads the current list as debts.csv through a hidden link', async () => {
    const bills = [{ id: 1, name: 'Visa', type: 'Credit Card', total: 1234.5, interest: 19.99 }]
    const wrapper = mountExport(bills)
    const button = wrapper.get('button')
    expect(button.text()).toBe('Export Debts')
    await button.trigger('click')

    expect(console.log).toHaveBeenCalledWith('exportDebts')
    expect(clicked).toEqual([{ href: 'blob:test/1', download: 'debts.csv', attached: true }])
    expect(document.querySelectorAll('a[download]')).toHaveLength(0)
    expect(files[0].type).toBe('text/csv')
    expect(await readText(files[0])).toBe(
      'Name,Type,Total,Interest\nVisa,Credit Card,"$1,234.50",19.99%',
    )
  })

  it('exports the list held at each press', async () => {
    const wrapper = mountExport([])
    await wrapper.get('button').trigger('click')
    await wrapper.setProps({ bills: [{ name: 'Car', type: 'Loan', total: 0, interest: 0 }] })
    await wrapper.get('button').trigger('click')
    expect(await readText(files[0])).toBe('Name,Type,Total,Interest\n')
    expect(await readText(files[1])).toBe('Name,Type,Total,Interest\nCar,Loan,$0.00,N/A')
  })

  it('releases the file address only after the download has had time to start', async () => {
    vi.useFakeTimers()
    const wrapper = mountExport([])
    await wrapper.get('button').trigger('click')
    vi.advanceTimersByTime(1000)
    expect(URL.revokeObjectURL).not.toHaveBeenCalled()
    vi.runAllTimers()
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:test/1')
  })

  it('writes UTF-8 without a byte-order mark', async () => {
    const wrapper = mountExport([{ name: 'Café', type: 'Other', total: 1, interest: 0 }])
    await wrapper.get('button').trigger('click')
    const bytes = new Uint8Array(await new Promise((resolve) => {
      const reader = new FileReader()
      reader.onload = () => resolve(reader.result)
      reader.readAsArrayBuffer(files[0])
    }))
    expect(Array.from(bytes.slice(0, 4))).toEqual([78, 97, 109, 101])
    expect(Array.from(bytes.slice(25, 30))).toEqual([67, 97, 102, 0xc3, 0xa9])
  })
  describe('Export payments', () => {
    afterEach(() => {
      delete globalThis.backend
    })

    it('saves every recorded payment as debt-payments.csv, with the debts named', async () => {
      const history = [{ id: 2, debtId: 1, kind: 'payment', paidOn: '2027-02-01', amount: '50.00', interest: '1.20',
        principal: '48.80', balanceBefore: '948.80', balanceAfter: '900.00', note: '', createdAt: '2027-02-01T09:00:00Z' }]
      const History = vi.fn(async () => JSON.stringify(history))
      globalThis.backend = { ledger: { Payments: { History } } }
      const wrapper = mountExport([{ id: 1, name: 'Visa, old', type: 'Credit Card', total: 900, interest: 0 }])
      await wrapper.get('.export-payments').trigger('click')
      await flushPromises()
      expect(History).toHaveBeenCalledWith(0)
      expect(clicked).toEqual([{ href: 'blob:test/1', download: 'debt-payments.csv', attached: true }])
      expect(await readText(files[0])).toBe(
        'Date,Debt,Kind,Amount,Interest,Principal,Balance before,Balance after,Note,Recorded\r\n' +
        '2027-02-01,"Visa, old",payment,50.00,1.20,48.80,948.80,900.00,,2027-02-01T09:00:00Z\r\n')
    })

    it('says so when the payments cannot be read, and saves nothing', async () => {
      globalThis.backend = { ledger: { Payments: { History: async () => { throw 'database is locked' } } } }
      const wrapper = mountExport([])
      await wrapper.get('.export-payments').trigger('click')
      await flushPromises()
      expect(clicked).toEqual([])
      expect(wrapper.get('.export-problem').text()).toBe('The payments could not be read: database is locked')
    })
  })
})
