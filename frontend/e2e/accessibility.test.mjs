// The page for keyboard and screen-reader users, in Debian's Chromium against the real
// host: axe-core's standard rules on every view in both themes, icon contrast, a focus ring
// on everything Tab reaches, the failure messages as alerts, and a debt added, edited,
// grouped and deleted with the keyboard alone.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdir, rm } from 'node:fs/promises'
import path from 'node:path'
import { appMounted, fillOnceEmptied, launchBrowser, makeTempHome, monthFromNow, monthTitle, openPage, startHost, pageErrorTexts } from './harness.mjs'
import { auditPage, blocking, focusRing, iconContrasts } from './audit.mjs'
import { decemberOfx, storeCsv } from './statementFiles.mjs'

let browser
before(async () => {
  browser = await launchBrowser()
})
after(async () => {
  await browser?.close()
})

// A host on a fresh home holding `debts`, and its page once the list has loaded.
// `today` (YYYY-MM-DD), when given, fixes both clocks, the host's and the page's, on that day;
// `seeded` runs in the page after the debts are stored.
async function openWith(debts, { home, today, seeded } = {}) {
  const host = await startHost({ home, args: today ? ['--today', today] : [] })
  const session = await openPage(host.url, { browser })
  await session.page.evaluate(async (records) => {
    for (const [name, type, total] of records) {
      await globalThis.backend.debt.Debt.CreateDebtItem(null, 5, String(total), '20', '40', '9.5', name, type)
    }
  }, debts)
  if (seeded) await session.page.evaluate(seeded)
  if (today) {
    const [year, month, day] = today.split('-').map(Number)
    await session.page.clock.setFixedTime(new Date(year, month - 1, day, 12))
  }
  await session.page.reload()
  // The first frame's markup has a table row of its own (the empty list's), and keys pressed
  // on it are lost when the app takes its place: wait for the app, then for its rows.
  await appMounted(session.page)
  await session.page.locator('.debts-table tbody tr').first().waitFor()
  return {
    ...session,
    async close() {
      assert.deepEqual(pageErrorTexts(session.pageErrors), [])
      await session.close()
      await host.stop()
    },
  }
}

const someDebts = [['Visa', 'Credit Card', 1500], ['Store', 'Credit Card', 300], ['Car', 'Car Loan', 8000]]

// The name of the control that has the keyboard focus.
const focusedName = (page) => page.evaluate(() => {
  const el = document.activeElement
  return el.getAttribute('aria-label') || el.labels?.[0]?.textContent.trim() || el.textContent.trim()
})

// Presses Tab (Shift+Tab when `back`) until the control named `name` (text or pattern) has the focus.
async function tabTo(page, name, { back = false, limit = 60 } = {}) {
  const named = (text) => (name instanceof RegExp ? name.test(text) : text === name)
  for (let presses = 0; presses < limit; presses++) {
    if (named(await focusedName(page))) return
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab')
  }
  assert.fail(`Tab never reached "${name}"; the focus is on "${await focusedName(page)}"`)
}

// Dialogs and the reload after a change settle asynchronously: wait up to five seconds.
async function eventually(read, wanted) {
  let value
  for (let tries = 0; tries < 50; tries++) {
    value = await read()
    if (value === wanted) return
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
  assert.equal(value, wanted)
}

const focusComesTo = (page, name) => eventually(() => focusedName(page), name)

describe('axe-core and the icons, in both themes', () => {
  let session
  before(async () => {
    session = await openWith(someDebts)
    // Car's balance is known from before the statements' lines, so that they are new to it.
    await session.page.evaluate(async () => {
      const car = (await globalThis.backend.debt.Debt.RetrieveDebts()).find((debt) => debt.name === 'Car')
      await globalThis.backend.ledger.Payments.SetBalanceDate(car.id, '2026-11-30')
    })
  })
  after(async () => {
    await session?.close()
  })

  const groupButton = () => session.page.locator('.v-data-table-group-header-row button').first()
  const cardsGroupButton = () => session.page.locator('.v-data-table-group-header-row', { hasText: 'Credit Card' })
    .locator('button')
  const closeDialog = async (card) => {
    await session.page.keyboard.press('Escape')
    await session.page.locator(card).waitFor({ state: 'hidden' })
  }
  // The Edit dialog of `name`, and `buffer` chosen as its statement file.
  const chooseStatement = async (name, fileName, buffer) => {
    const { page } = session
    await page.getByRole('button', { name: `Edit ${name}`, exact: true }).click()
    await page.locator('.debt-form .ledger-import').waitFor()
    const chooser = page.waitForEvent('filechooser')
    await page.getByRole('button', { name: `Import statement into ${name}` }).click()
    await (await chooser).setFiles({ name: fileName, mimeType: 'application/octet-stream', buffer })
    await page.locator('.import-statement').waitFor()
  }
  // Each view is shown, checked, and put back as it was.
  const views = [
    { name: 'the main view', show: async () => {}, hide: async () => {} },
    { name: 'the grouped table with a group open', show: () => groupButton().click(), hide: () => groupButton().click() },
    {
      name: 'the form dialog',
      show: () => session.page.locator('.add-debt').click(),
      hide: () => closeDialog('.debt-form'),
    },
    {
      name: 'the form dialog with its type list open',
      show: async () => {
        await session.page.locator('.add-debt').click()
        await session.page.locator('.debt-form .v-select .v-field').click()
        await session.page.locator('.v-select__content .v-list-item').first().waitFor()
      },
      hide: async () => {
        await session.page.keyboard.press('Escape')
        await session.page.locator('.v-select__content').waitFor({ state: 'hidden' })
        await closeDialog('.debt-form')
      },
    },
    {
      name: 'the delete confirmation',
      show: async () => {
        await groupButton().click()
        await session.page.getByRole('button', { name: 'Delete Car' }).click()
      },
      hide: async () => {
        await closeDialog('.delete-confirm')
        await groupButton().click()
      },
    },
    {
      name: 'the Settings dialog',
      show: async () => {
        await session.page.getByRole('button', { name: 'Settings' }).click()
        await session.page.locator('.settings-form').waitFor()
      },
      hide: () => closeDialog('.settings-form'),
    },
    {
      name: 'the Backups dialog',
      show: async () => {
        await session.page.getByRole('button', { name: 'Backups' }).click()
        await session.page.locator('.backups-form').locator('.backups-list, .backups-none').first().waitFor()
      },
      hide: () => closeDialog('.backups-form'),
    },
    {
      name: 'the Settings dialog with its currency list open',
      show: async () => {
        await session.page.getByRole('button', { name: 'Settings' }).click()
        await session.page.locator('.settings-currency .v-field').click()
        await session.page.locator('.v-select__content .v-list-item').first().waitFor()
      },
      hide: async () => {
        await session.page.keyboard.press('Escape')
        await session.page.locator('.v-select__content').waitFor({ state: 'hidden' })
        await closeDialog('.settings-form')
      },
    },
    {
      name: 'the notes panel with its hints',
      show: () => session.page.getByRole('button', { name: 'Helpful Notes' }).click(),
      hide: () => session.page.getByRole('button', { name: 'Helpful Notes' }).click(),
    },
    {
      name: 'the planner card with the Custom order and an extra payment',
      show: async () => {
        await session.page.getByRole('radio', { name: /^Custom/ }).check()
        await session.page.locator('.plan-order').waitFor()
        await session.page.getByRole('textbox', { name: 'Extra amount' }).fill('250')
        await session.page.getByRole('button', { name: 'Add extra' }).click()
        await session.page.locator('.plan-extra').waitFor()
        await session.page.locator('.plan-order').scrollIntoViewIfNeeded()
      },
      hide: async () => {
        await session.page.getByRole('button', { name: /^Remove the extra payment/ }).click()
        await session.page.getByRole('radio', { name: /^Avalanche/ }).check()
        await session.page.locator('.plan-order').waitFor({ state: 'detached' })
      },
    },
    {
      name: 'the terms dialog with a percent minimum and an intro rate',
      show: async () => {
        await session.page.getByRole('button', { name: 'Terms of Visa' }).click()
        await session.page.getByRole('radio', { name: 'Percent of balance' }).check()
        await session.page.getByRole('checkbox', { name: 'Introductory rate' }).check()
        await session.page.locator('.plan-terms-form').getByLabel('Until').fill(monthFromNow(5))
        await session.page.locator('.plan-terms-form').getByText(`0% until ${monthTitle(monthFromNow(5))}`).waitFor()
      },
      hide: () => closeDialog('.plan-terms-form'),
    },
    {
      name: 'the planner card with a debt left out and a budget change short of the minimums',
      show: async () => {
        await session.page.getByRole('button', { name: 'Terms of Store' }).click()
        await session.page.getByRole('checkbox', { name: 'Leave out of the plan' }).check()
        await session.page.locator('.plan-terms-form').getByRole('button', { name: 'Save' }).click()
        await session.page.getByLabel('From month').fill(monthFromNow(1))
        await session.page.getByRole('textbox', { name: 'New budget' }).fill('10')
        await session.page.getByRole('button', { name: 'Add change' }).click()
        await session.page.locator('.plan-budget-warning').waitFor()
        await session.page.locator('.plan-left-out').scrollIntoViewIfNeeded()
      },
      hide: async () => {
        await session.page.getByRole('button', { name: `Remove the budget change from ${monthTitle(monthFromNow(1))}` }).click()
        await session.page.getByRole('button', { name: 'Bring back Store' }).click()
        await session.page.locator('.plan-left-out').waitFor({ state: 'detached' })
        await session.page.locator('.plan-budget-warning').waitFor({ state: 'detached' })
      },
    },
    {
      name: 'the payment dialog with its interest estimate',
      show: async () => {
        await session.page.getByRole('button', { name: 'Record payment for Visa' }).click()
        await session.page.locator('.payment-form .entry-effect').filter({ hasText: 'owed after it' }).waitFor()
      },
      hide: () => closeDialog('.payment-form'),
    },
    {
      name: 'the payment dialog offering to count the balance on an earlier day',
      show: async () => {
        await session.page.getByRole('button', { name: 'Record payment for Visa' }).click()
        const yesterday = new Date()
        yesterday.setDate(yesterday.getDate() - 1)
        const day = (n) => String(n).padStart(2, '0')
        await session.page.locator('.payment-form .payment-date input')
          .fill(`${yesterday.getFullYear()}-${day(yesterday.getMonth() + 1)}-${day(yesterday.getDate())}`)
        await session.page.locator('.payment-form .entry-move-balance').waitFor()
      },
      hide: () => closeDialog('.payment-form'),
    },
    {
      name: 'the Edit dialog\'s ledger changing the balance date of a debt without entries',
      show: async () => {
        await cardsGroupButton().click()
        await session.page.getByRole('button', { name: 'Edit Store', exact: true }).click()
        await session.page.getByRole('button', { name: "Change date of Store's balance" }).click()
        await session.page.locator('.debt-form .ledger-balance-date-field input').waitFor()
      },
      hide: async () => {
        await closeDialog('.debt-form')
        await cardsGroupButton().click()
      },
    },
    {
      name: 'the Edit dialog\'s ledger with a charge dialog over it',
      show: async () => {
        await groupButton().click()
        await session.page.getByRole('button', { name: 'Edit Car', exact: true }).click()
        await session.page.getByRole('button', { name: 'Add charge to Car' }).click()
        await fillOnceEmptied(session.page.locator('.charge-form .charge-amount input'), '12')
        await session.page.locator('.charge-form .entry-effect').filter({ hasText: 'owed after it' }).waitFor()
      },
      hide: async () => {
        await closeDialog('.charge-form')
        await closeDialog('.debt-form')
        await groupButton().click()
      },
    },
    {
      name: 'the Import statement dialog over the Edit dialog, an OFX file shown',
      show: async () => {
        await groupButton().click()
        await chooseStatement('Car', 'december.ofx', decemberOfx())
        await session.page.locator('.import-statement .import-line').first().waitFor()
      },
      hide: async () => {
        await closeDialog('.import-statement')
        await closeDialog('.debt-form')
        await groupButton().click()
      },
    },
    {
      name: 'the Import statement dialog with a CSV\'s columns and its date order asked',
      show: async () => {
        await groupButton().click()
        await chooseStatement('Car', 'store.csv', storeCsv())
        await session.page.locator('.import-statement .import-date-order').waitFor()
      },
      hide: async () => {
        await closeDialog('.import-statement')
        await closeDialog('.debt-form')
        await groupButton().click()
      },
    },
    {
      // Imported once; the later views find it in the ledger.
      name: 'All entries with an imported statement',
      show: async () => {
        await groupButton().click()
        const { page } = session
        const imported = await page.evaluate(async () => {
          const car = (await globalThis.backend.debt.Debt.RetrieveDebts()).find((debt) => debt.name === 'Car')
          return JSON.parse(await globalThis.backend.ledger.Payments.History(car.id)).some((entry) => entry.import)
        })
        if (!imported) {
          await chooseStatement('Car', 'december.ofx', decemberOfx())
          await page.getByRole('button', { name: 'Import 4 entries' }).click()
          await page.locator('.import-statement .import-result').waitFor()
          await page.locator('.import-statement .import-cancel').click()
          await page.locator('.import-statement').waitFor({ state: 'hidden' })
        } else {
          await page.getByRole('button', { name: 'Edit Car', exact: true }).click()
        }
        await page.getByRole('button', { name: 'All entries of Car' }).click()
        await page.locator('.ledger-all .ledger-all-import').waitFor()
      },
      hide: async () => {
        await closeDialog('.ledger-all')
        await closeDialog('.debt-form')
        await groupButton().click()
      },
    },
    {
      name: 'the planner card as a table',
      show: async () => {
        await session.page.getByRole('checkbox', { name: 'Show as table' }).check()
        await session.page.locator('.plan-schedule').scrollIntoViewIfNeeded()
      },
      hide: () => session.page.getByRole('checkbox', { name: 'Show as table' }).uncheck(),
    },
    {
      // Kept once; the panel stays for the views after it.
      name: 'the Progress panel of a kept plan',
      show: async () => {
        if (!(await session.page.locator('.plan-progress').count())) {
          await session.page.getByRole('button', { name: 'Keep this plan' }).click()
        }
        await session.page.locator('.progress-chart').scrollIntoViewIfNeeded()
      },
      hide: async () => {},
    },
    {
      name: 'the Progress panel as a table',
      show: () => session.page.getByRole('checkbox', { name: 'Show progress as table' }).check(),
      hide: () => session.page.getByRole('checkbox', { name: 'Show progress as table' }).uncheck(),
    },
    {
      name: 'the question before keeping another plan',
      show: async () => {
        await session.page.getByRole('button', { name: 'Keep this plan' }).click()
        await session.page.locator('.keep-confirm').waitFor()
      },
      hide: () => closeDialog('.keep-confirm'),
    },
  ]

  for (const theme of ['dark', 'light']) {
    for (const view of views) {
      test(`${view.name}, ${theme} theme: nothing critical or serious, every icon at 3:1`, async () => {
        const { page } = session
        const themeButton = page.getByRole('button', { name: theme === 'dark' ? 'light theme' : 'dark theme' })
        if (!(await themeButton.isVisible())) await page.getByRole('button', { name: /theme/ }).click()
        await view.show()
        await page.waitForTimeout(400) // dialog and expand animations
        const violations = await auditPage(page)
        const icons = await iconContrasts(page)
        await view.hide()
        assert.deepEqual(blocking(violations), [])
        assert.ok(icons.length > 0)
        assert.deepEqual(icons.filter(({ ratio }) => ratio < 3), [])
      })
    }
  }
})

// On 20 January 2027 the debts due on the 5th are overdue, and December's payments, owed
// since November, were missed.
describe('the overdue chips, the missed payments and the Payments Left descriptions, in both themes', () => {
  let session
  before(async () => {
    session = await openWith(someDebts, {
      today: '2027-01-20',
      seeded: async () => {
        const { debt, ledger } = globalThis.backend
        for (const bill of await debt.Debt.RetrieveDebts()) await ledger.Payments.SetBalanceDate(bill.id, '2026-11-30')
      },
    })
    await session.page.locator('.missed-payment').first().waitFor()
  })
  after(async () => {
    await session?.close()
  })

  for (const theme of ['dark', 'light']) {
    test(`${theme} theme: nothing critical or serious, the chips and the list in words`, async () => {
      const { page } = session
      const themeButton = page.getByRole('button', { name: theme === 'dark' ? 'light theme' : 'dark theme' })
      if (!(await themeButton.isVisible())) await page.getByRole('button', { name: /theme/ }).click()
      await page.locator('.v-data-table-group-header-row button').first().click()
      await page.waitForTimeout(400)
      const violations = await auditPage(page)
      const chips = await page.locator('.this-month-overdue').allInnerTexts()
      const described = await page.locator('.debts-table .payments-left').first().getAttribute('aria-description')
      await page.locator('.v-data-table-group-header-row button').first().click()
      assert.deepEqual(blocking(violations), [])
      assert.deepEqual(chips, Array(3).fill('Overdue since 5 January'))
      assert.match(described, /^Without interest\. The Payoff Plan pays \w+ off in \d+ payments? \(\w+ \d{4}\)\.$/)
      assert.deepEqual(await page.getByRole('region', { name: 'Missed in December' }).getByRole('listitem').count(), 3)
    })
  }

  test('the missed list from the keyboard: Dismiss, the focus on the next one', async () => {
    const { page } = session
    await page.getByRole('button', { name: 'Dismiss the missed payment to Visa' }).focus()
    await page.keyboard.press('Enter')
    await page.locator('.missed-payment', { hasText: 'Visa' }).waitFor({ state: 'detached' })
    assert.match(await focusedName(page), /^Dismiss the missed payment to (Store|Car)$/)
  })
})

describe('the keyboard', () => {
  test('Tab reaches every control in both themes, each with a ring of 3:1, rows in order', async () => {
    const session = await openWith(someDebts)
    const { page } = session
    try {
      for (const group of ['Open Car Loan', 'Open Credit Card']) {
        await tabTo(page, group)
        await page.keyboard.press('Enter')
      }
      for (const theme of ['dark', 'light']) {
        if (theme === 'light') {
          await tabTo(page, 'light theme', { back: true })
          await page.keyboard.press('Enter')
        }
        // Round the page once, from the add button back to it.
        await page.locator('.add-debt').focus()
        const reached = []
        for (let presses = 0; presses < 120; presses++) {
          const control = await focusRing(page)
          if (reached.length > 1 && control?.name === reached[0].name) break
          // A month field takes a Tab for each of its parts: the control is counted once.
          if (control && !reached.some((seen) => seen.name === control.name)) reached.push(control)
          await page.keyboard.press('Tab')
        }
        const names = reached.map(({ name }) => name)
        const rowNames = await page.locator('.debts-table tbody tr.v-data-table__tr td:nth-child(2)').allInnerTexts()
        assert.equal(rowNames.length, 3)
        const rowActions = rowNames.flatMap((name) => [`Edit ${name}`, `Delete ${name}`])
        assert.deepEqual(names.filter((name) => /^(Edit|Delete) /.test(name)), rowActions, theme)
        const wantedNames = ['Settings', 'Add debt', 'Close Car Loan', 'Close Credit Card', 'Export Debts', 'Backups', 'Monthly budget', 'Budget',
          'Extra amount', 'Add extra', 'Debt-free by', 'Show as table', 'Export plan', 'Export calendar', 'Months',
          'Days of warning', 'My Notes', 'Helpful Notes']
        for (const wanted of wantedNames) {
          assert.ok(names.includes(wanted), `${theme}: Tab does not reach "${wanted}" (${names.join(', ')})`)
        }
        assert.deepEqual(reached.filter(({ ring }) => !(ring >= 3)), [], `${theme}: a focus ring missing or faint`)
      }
    } finally {
      await session.close()
    }
  })

  test('a debt is added, edited, grouped and deleted without the mouse', async () => {
    const session = await openWith([['Car', 'Car Loan', 8000]])
    const { page } = session
    try {
      // Add: the form opens on its first field, keeps Tab inside and gives the focus back.
      await tabTo(page, 'Add debt')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Debt Name')
      await page.keyboard.type('Visa')
      await page.keyboard.press('Tab')
      assert.equal(await focusedName(page), 'Debt Type')
      await page.keyboard.press('ArrowDown')
      await page.locator('.v-select__content .v-list-item', { hasText: 'Credit Card' }).waitFor()
      await page.keyboard.press('ArrowDown')
      await page.keyboard.press('Enter')
      await eventually(() => page.locator('.debt-form .v-select__selection-text').innerText(), 'Credit Card')
      await tabTo(page, 'Total Amount')
      await page.keyboard.press('Control+A')
      await page.keyboard.type('1500')
      await tabTo(page, 'Save')
      await page.keyboard.press('Tab')
      assert.equal(await focusedName(page), 'Debt Name', 'Tab after the last button goes round to the first field')
      await page.keyboard.press('Shift+Tab')
      assert.equal(await focusedName(page), 'Save', 'Shift+Tab on the first field goes round to the last button')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Add debt')
      await page.getByText('Credit Card (1)').waitFor()

      // Open the group: the button says what it does and whether the group is open.
      await tabTo(page, 'Open Credit Card')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Close Credit Card')
      assert.equal(await page.getByRole('button', { name: 'Close Credit Card' }).getAttribute('aria-expanded'), 'true')

      // Edit with Space: the focus comes back to the row's edit button, now under the new name.
      await tabTo(page, 'Edit Visa')
      await page.keyboard.press('Space')
      await focusComesTo(page, 'Debt Name')
      assert.equal(await page.locator('.debt-form h2').innerText(), 'Edit Bill')
      await page.keyboard.press('End')
      await page.keyboard.type(' Gold')
      await tabTo(page, 'Save')
      await page.keyboard.press('Enter')
      await page.getByRole('button', { name: 'Edit Visa Gold' }).waitFor()
      await focusComesTo(page, 'Edit Visa Gold')

      // Close the group and open it again.
      await tabTo(page, 'Close Credit Card', { back: true })
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Open Credit Card')
      assert.equal(await page.getByRole('button', { name: 'Open Credit Card' }).getAttribute('aria-expanded'), 'false')
      assert.equal(await page.getByRole('button', { name: 'Edit Visa Gold' }).count(), 0)
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Close Credit Card')

      // Delete: Escape keeps the debt and gives the focus back to its delete button; OK
      // (focused on opening) deletes it, and with its row gone the focus goes to the offer's Undo.
      await tabTo(page, 'Delete Visa Gold')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'OK')
      await page.keyboard.press('Escape')
      await focusComesTo(page, 'Delete Visa Gold')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'OK')
      await page.keyboard.press('Enter')
      await page.getByText('Credit Card (1)').waitFor({ state: 'detached' })
      await focusComesTo(page, 'Undo')
      const stored = await page.evaluate(() => globalThis.backend.debt.Debt.RetrieveDebts())
      assert.deepEqual(JSON.parse(JSON.stringify(stored)).map((debt) => debt.name ?? debt.Name), ['Car'])
    } finally {
      await session.close()
    }
  })
})

describe('the ledger from the keyboard', () => {
  test('a payment, a statement and an undo without the mouse, each control named', async () => {
    const session = await openWith([['Car', 'Car Loan', 8000]])
    const { page } = session
    try {
      // Record payment: the dialog opens on the amount; the interest field is named by its estimate.
      await tabTo(page, 'Record payment for Car')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Amount')
      await page.keyboard.press('Control+A')
      await page.keyboard.type('100')
      await tabTo(page, /^Interest since /)
      assert.match(await page.locator('.payment-interest input').evaluate((input) => input.labels[0].textContent),
        /^Interest since \d+ \w+ \(0 days\)$/)
      await tabTo(page, 'Save')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Record payment for Car')
      await page.getByText('Paid $100.00 on').waitFor()

      // The Edit dialog's ledger: Match statement opens its own dialog and gives the focus back.
      await tabTo(page, 'Open Car Loan')
      await page.keyboard.press('Enter')
      await tabTo(page, 'Edit Car')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Debt Name')
      await tabTo(page, 'Match statement of Car')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Statement balance')
      await page.keyboard.type('7950')
      await tabTo(page, 'Save')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Match statement of Car')
      await page.locator('.debt-ledger tbody tr').first().filter({ hasText: 'Statement' }).waitFor()
      // Undo takes the statement back; a refusal would be an alert in the ledger.
      await tabTo(page, 'Undo the latest entry of Car')
      await page.keyboard.press('Enter')
      await page.locator('.debt-ledger tbody tr').first().filter({ hasText: 'Payment' }).waitFor()
      const stored = await page.evaluate(() => globalThis.backend.debt.Debt.RetrieveDebts())
      assert.equal(JSON.parse(JSON.stringify(stored))[0].total, '7900.00')
    } finally {
      await session.close()
    }
  })
})

describe('the keyboard, a statement', () => {
  test('a statement file is imported and the whole ledger read without the mouse', async () => {
    const session = await openWith([['Car', 'Car Loan', 8000]])
    const { page } = session
    try {
      await page.evaluate(() => globalThis.backend.ledger.Payments.SetBalanceDate(1, '2026-11-30'))
      await tabTo(page, 'Open Car Loan')
      await page.keyboard.press('Enter')
      await tabTo(page, 'Edit Car')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Debt Name')
      // The ledger is read: its balance date is shown.
      await page.locator('.debt-form .ledger-balance-known').waitFor()
      await tabTo(page, 'Import statement into Car')
      // Enter opens the browser's file picker, the file input's own click; the file is then
      // given to that input as the picker would.
      await page.evaluate(() => document.addEventListener('click', (event) => {
        if (event.target.matches?.('.ledger-import-file')) globalThis.statementPickerOpened = true
      }, true))
      await page.keyboard.press('Enter')
      await page.waitForFunction(() => globalThis.statementPickerOpened === true)
      await page.locator('.ledger-import-file').setInputFiles({ name: 'december.ofx', mimeType: 'application/octet-stream',
        buffer: decemberOfx() })
      await page.locator('.import-statement .import-line').first().waitFor()
      await tabTo(page, 'Amounts are reversed')
      await tabTo(page, 'Import 4 entries')
      await page.keyboard.press('Enter')
      await page.getByRole('status').filter({ hasText: 'Imported 4 entries into Car;' }).waitFor()
      // The Import button is gone: Close has the focus, and gives it back to the button that opened the file.
      await focusComesTo(page, 'Close')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Import statement into Car')
      await tabTo(page, 'All entries of Car')
      await page.keyboard.press('Enter')
      await page.locator('.ledger-all .ledger-all-import').filter({ hasText: 'Statement of 31 December 2026, 4 entries' })
        .waitFor()
      await focusComesTo(page, 'Close')
      await page.keyboard.press('Escape')
      await focusComesTo(page, 'All entries of Car')
    } finally {
      await session.close()
    }
  })
})

describe('the keyboard, continued', () => {
  test('the money format is chosen and saved without the mouse, and the table follows', async () => {
    const session = await openWith([['Car', 'Car Loan', 8000]])
    const { page } = session
    try {
      await tabTo(page, 'Settings')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Currency')
      assert.equal(await page.locator('.settings-sample-text').innerText(), '-$1,234.50')
      // The list opens on the currency in use; the next one down is the euro.
      await page.keyboard.press('ArrowDown')
      await page.locator('.v-select__content .v-list-item', { hasText: 'EUR — Euro' }).waitFor()
      await page.keyboard.press('ArrowDown')
      await page.keyboard.press('ArrowDown')
      await page.keyboard.press('Enter')
      await eventually(() => page.locator('.settings-currency .v-select__selection-text').innerText(), 'EUR — Euro')
      await eventually(() => page.locator('.settings-sample-text').innerText(), '-1.234,50\u00a0€')
      // A screen reader hears the sample as it changes.
      assert.equal(await page.locator('.settings-sample').getAttribute('aria-live'), 'polite')
      await tabTo(page, 'Number format')
      await tabTo(page, 'Save')
      await page.keyboard.press('Tab')
      assert.equal(await focusedName(page), 'Currency', 'Tab after the last button goes round to the first field')
      await page.keyboard.press('Shift+Tab')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'Settings')
      await page.getByText('Total Debt: - 8.000,00\u00a0€').waitFor()
    } finally {
      await session.close()
    }
  })

  test('a column sorts, and the notes clear, from the keyboard', async () => {
    const session = await openWith(someDebts)
    const { page } = session
    try {
      const creditCards = () => page.locator('.debts-table tbody tr.v-data-table__tr td:nth-child(2)').allInnerTexts()
      await tabTo(page, 'Open Credit Card')
      await page.keyboard.press('Enter')
      assert.deepEqual(await creditCards(), ['Store', 'Visa'])
      const sortButton = page.getByRole('button', { name: 'Total Amount' })
      assert.equal(await sortButton.getAttribute('aria-describedby'), 'sorted-asc')
      assert.equal(await page.locator('#sorted-asc').textContent(), 'sorted ascending')
      await tabTo(page, 'Total Amount', { back: true })
      await page.keyboard.press('Enter')
      await eventually(() => sortButton.getAttribute('aria-describedby'), 'sorted-desc')
      assert.equal(await focusedName(page), 'Total Amount')
      assert.deepEqual(await creditCards(), ['Visa', 'Store'])

      await tabTo(page, 'My Notes')
      await page.keyboard.type('call the bank')
      await page.keyboard.press('Tab')
      assert.equal(await focusedName(page), 'Clear My Notes')
      await page.keyboard.press('Enter')
      await focusComesTo(page, 'My Notes')
      await eventually(() => page.getByRole('textbox', { name: 'My Notes' }).textContent(), '')
    } finally {
      await session.close()
    }
  })


  test('the plan\'s strategy, budget and order are set from the keyboard', async () => {
    const session = await openWith(someDebts)
    const { page } = session
    try {
      const order = () => page.locator('.plan-order .v-list-item-title').allInnerTexts()
      const budget = () => page.getByRole('textbox', { name: 'Monthly budget' }).inputValue()
      // The chart tells a screen reader what it shows and what it comes to.
      const summary = await page.locator('.plan-summary').innerText()
      assert.equal(await page.locator('.plan-chart').getAttribute('aria-label'),
        `Chart of each debt's balance month by month. ${summary}`)

      await tabTo(page, /^Avalanche/, { limit: 80 })
      for (let presses = 0; presses < 3; presses++) await page.keyboard.press('ArrowDown')
      assert.match(await focusedName(page), /^Custom/)
      await page.locator('.plan-order').waitFor()
      const [first, second, third] = (await order()).map((title) => title.replace(/^\d+\. /, ''))

      // Up to the top: the up button is disabled there, so the focus goes to its down button.
      await tabTo(page, `Move ${second} up`)
      await page.keyboard.press('Enter')
      await eventually(async () => (await order()).join(', '), `1. ${second}, 2. ${first}, 3. ${third}`)
      await focusComesTo(page, `Move ${second} down`)
      // Down again with Space: the focus stays on the same button, now in the middle row.
      await page.keyboard.press('Space')
      await eventually(async () => (await order()).join(', '), `1. ${first}, 2. ${second}, 3. ${third}`)
      await focusComesTo(page, `Move ${second} down`)

      await tabTo(page, 'Budget')
      const before = Number(await budget())
      await page.keyboard.press('ArrowRight')
      await eventually(async () => Number(await budget()), before + 1)
    } finally {
      await session.close()
    }
  })
})

describe('the kept plan from the keyboard', () => {
  test('a plan is kept, kept again after the question, and its progress read, without the mouse', async () => {
    const session = await openWith(someDebts)
    const { page } = session
    try {
      await page.locator('.plan-summary').waitFor()
      await tabTo(page, 'Keep this plan', { limit: 120 })
      await page.keyboard.press('Enter')
      await page.locator('.progress-sentence').filter({ hasText: /^On track: the plan you kept on .+ starts this month\.$/ })
        .waitFor()
      await page.locator('.progress-this-month').filter({ hasText: /^This month: 0 of 3 payments recorded/ }).waitFor()
      // Each debt's bar is named with its share paid off.
      for (const name of ['Visa', 'Store', 'Car']) {
        assert.equal(await page.getByRole('progressbar', { name: `${name}: 0.0% paid off` }).count(), 1)
      }
      // The chart says what it shows; its table is one switch away.
      assert.match(await page.locator('.progress-chart').getAttribute('aria-label'),
        /^Chart of the total owed by month, by the plan you kept and as recorded\. On track: the plan you kept on /)
      await tabTo(page, 'Show progress as table')
      await page.keyboard.press('Space')
      await page.locator('.progress-table').waitFor()

      // Again: the question takes the focus, Escape keeps the plan in force and gives it back.
      await tabTo(page, 'Keep this plan', { back: true, limit: 120 })
      await page.keyboard.press('Enter')
      await page.locator('.keep-confirm').waitFor()
      await focusComesTo(page, 'Keep this plan')
      assert.equal(await page.evaluate(() => document.activeElement.closest('.keep-confirm') !== null), true)
      await page.keyboard.press('Escape')
      await page.locator('.keep-confirm').waitFor({ state: 'hidden' })
      await eventually(() => page.evaluate(() => document.activeElement.classList.contains('plan-keep')), true)
      await page.keyboard.press('Enter')
      await page.locator('.keep-confirm').waitFor()
      await page.keyboard.press('Enter')
      await page.locator('.keep-confirm').waitFor({ state: 'hidden' })
      await eventually(async () => JSON.parse(await page.evaluate(() => globalThis.backend.plan.Planner.Track()))
        .earlier.length, 1)
    } finally {
      await session.close()
    }
  })
})

test('a refused notes save is announced as an alert', async () => {
  const home = await makeTempHome()
  await mkdir(path.join(home, 'debt-notes.txt')) // a directory where the file should go
  const session = await openWith([], { home })
  try {
    await session.page.getByRole('button', { name: 'Save' }).click()
    const alert = session.page.getByRole('alert').filter({ hasText: /notes/i })
    await alert.waitFor()
    assert.deepEqual(blocking(await auditPage(session.page)), [])
  } finally {
    await session.close()
    await rm(home, { recursive: true, force: true })
  }
})
