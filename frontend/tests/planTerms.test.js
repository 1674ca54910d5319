import { describe, expect, it } from 'vitest'
import { introText, termsForm, termsFromForm, termsProblems } from '../src/helpers/planTerms'
import { defaultMoneySetting, setMoneySetting } from '../src/helpers/money'

const form = (changes) => ({ ...termsForm({}), ...changes })

describe('a debt\'s terms between the dialog and the planner', () => {
  it.each([
    ['no terms', {}],
    ['a percent rule', { minimum: { percent: '2', floor: '25', plusInterest: false } }],
    ['percent plus interest', { minimum: { percent: '1', floor: '0', plusInterest: true } }],
    ['a deferred intro', { intro: { rate: '0', until: '2027-12', deferred: true } }],
    ['left out with a rule and an intro', {
      minimum: { percent: '3', floor: '10', plusInterest: false }, intro: { rate: '4.9', until: '2027-06', deferred: false }, leftOut: true,
    }],
  ])('gives back %s as it came', (_, terms) => {
    expect(termsFromForm(termsForm(terms))).toEqual(terms)
  })

  it('fills in what was left empty as the planner would read it', () => {
    expect(termsFromForm(form({ kind: 'percent', percent: ' 2 ', floor: '' }))).toEqual({
      minimum: { percent: '2', floor: '0', plusInterest: false },
    })
    expect(termsFromForm(form({ hasIntro: true, introRate: '', introUntil: '2027-12' }))).toEqual({
      intro: { rate: '0', until: '2027-12', deferred: false },
    })
  })

  it('starts a new form as the fixed minimum with no intro', () => {
    expect(termsForm(undefined)).toMatchObject({ kind: 'fixed', hasIntro: false, leftOut: false })
  })

  it.each([
    ['nothing to check', {}, {}],
    ['a percent of 0', { kind: 'percent', percent: '0' }, { percent: 'More than 0 and at most 100' }],
    ['a percent above 100', { kind: 'percent', percent: '100.5' }, { percent: 'More than 0 and at most 100' }],
    ['no percent', { kind: 'percent', percent: '' }, { percent: 'Give the percent of the balance' }],
    ['100%', { kind: 'percent', percent: '100' }, {}],
    ['a negative floor', { kind: 'percent', percent: '2', floor: '-1' }, { floor: 'An amount of 0 or more' }],
    ['a floor that is no number', { kind: 'percent', percent: '2', floor: 'x' }, { floor: 'An amount of 0 or more' }],
    ['a negative intro rate', { hasIntro: true, introRate: '-1', introUntil: '2027-12' }, { introRate: 'A rate of 0 or more' }],
    ['no last intro month', { hasIntro: true, introRate: '0', introUntil: '' }, { introUntil: 'The last month at the intro rate' }],
    ['a month 13', { hasIntro: true, introUntil: '2027-13' }, { introUntil: 'The last month at the intro rate' }],
    ['a count of months', { hasIntro: true, introUntil: '12' }, { introUntil: 'The last month at the intro rate' }],
    ['fields of parts not chosen', { kind: 'fixed', percent: '-5', hasIntro: false, introUntil: '' }, {}],
  ])('finds what is wrong with %s', (_, changes, problems) => {
    expect(termsProblems(form(changes))).toEqual(problems)
  })

  it('says the intro in words once its last month is given', () => {
    expect(introText(form({ introRate: '', introUntil: '2027-12' }))).toBe('0% until December 2027')
    expect(introText(form({ introRate: ' 4,9 ', introUntil: '2028-01' }))).toMatch(/^4[.,]9% until January 2028$/)
    expect(introText(form({ introRate: '0', introUntil: '' }))).toBe('')
  })

  it('writes the intro rate in the money format\'s locale', () => {
    setMoneySetting({ currency: 'EUR', locale: 'de-DE' })
    try {
      expect(introText(form({ introRate: ' 4,9 ', introUntil: '2028-01' }))).toBe('4,9\u00a0% until January 2028')
    } finally {
      setMoneySetting(defaultMoneySetting)
    }
  })
})
