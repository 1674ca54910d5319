// One debt's terms in the planner, between the dialog's form and the planner's request:
// { minimum: { percent, floor, plusInterest }, intro: { rate, until: 'YYYY-MM', deferred }, leftOut },
// each part optional, amounts and rates as the texts the user typed.
import { percentText, typedAmountText, typingText } from './money'
import { parseLeadingNumber } from './numbers'
import { monthTitle } from './planText'

export function termsForm(terms) {
  const { minimum, intro, leftOut } = terms ?? {}
  return {
    kind: minimum ? 'percent' : 'fixed',
    percent: typingText(minimum?.percent ?? ''),
    floor: typingText(minimum?.floor ?? ''),
    plusInterest: Boolean(minimum?.plusInterest),
    hasIntro: Boolean(intro),
    introRate: typingText(intro?.rate ?? ''),
    introUntil: intro?.until ?? '',
    deferred: Boolean(intro?.deferred),
    leftOut: Boolean(leftOut),
  }
}

// A field's text as the planner reads it: a comma-decimal format's "2,5" is 2.5.
const text = (value) => typedAmountText(String(value ?? '').trim())

export function termsFromForm(form) {
  const terms = {}
  if (form.kind === 'percent') {
    terms.minimum = { percent: text(form.percent), floor: text(form.floor) || '0', plusInterest: form.plusInterest }
  }
  if (form.hasIntro) {
    terms.intro = { rate: text(form.introRate) || '0', until: form.introUntil, deferred: form.deferred }
  }
  if (form.leftOut) terms.leftOut = true
  return terms
}

// What is wrong with each field the form uses, by field; nothing when it can be saved. The
// planner reads numbers by the same leading-number rule.
// "0% until December 2027": the intro as a sentence, once its rate and last month are given.
export function introText(form) {
  if (termsProblems({ hasIntro: true, introRate: form.introRate, introUntil: form.introUntil }).introUntil) return ''
  return `${percentText(text(form.introRate) || '0')} until ${monthTitle(form.introUntil)}`
}

export function termsProblems(form) {
  const problems = {}
  const number = (value) => parseLeadingNumber(text(value))
  if (form.kind === 'percent') {
    const percent = number(form.percent)
    if (Number.isNaN(percent)) problems.percent = 'Give the percent of the balance'
    else if (!(percent > 0 && percent <= 100)) problems.percent = 'More than 0 and at most 100'
    const floor = text(form.floor) === '' ? 0 : number(form.floor)
    if (!(floor >= 0 && Number.isFinite(floor))) problems.floor = 'An amount of 0 or more'
  }
  if (form.hasIntro) {
    const rate = text(form.introRate) === '' ? 0 : number(form.introRate)
    if (!(rate >= 0 && Number.isFinite(rate))) problems.introRate = 'A rate of 0 or more'
    if (!/^\d{4}-(0[1-9]|1[0-2])$/.test(form.introUntil ?? '')) problems.introUntil = 'The last month at the intro rate'
  }
  return problems
}
