import { describe, expect, it } from 'vitest'
import {
  computeMonthlyInterest,
  computePaymentsLeft,
  computePostPayment,
} from '../src/helpers/debtMath.js'

describe('computePostPayment and computePaymentsLeft', () => {
  // total, rate, payment, post payment, payments left
  const worked = [
    [1000, 0, 100, 900, 10],
    [1000, 12, 100, 909, 10],
    [1050, 0, 100, 950, 11],
    [1050, 12, 100, 959.5, 10],
    [50, 0, 100, -50, 1],
    [50, 12, 100, -50.5, 0],
    [500, 0, 0, 500, Infinity],
    [0, 0, 0, 0, 0],
  ]
  it.each(worked)('total %d at %d%% paying %d', (total, rate, payment, post, left) => {
    expect(computePostPayment(total, rate, payment)).toBeCloseTo(post, 10)
    expect(computePaymentsLeft(total, rate, payment)).toBe(left)
  })

  it('treats an absent rate like a rate of 0', () => {
    expect(computePostPayment(1050, undefined, 100)).toBe(950)
    expect(computePaymentsLeft(1050, null, 100)).toBe(11)
  })

  it('never gives a negative, not-a-number or minus-zero count', () => {
    expect(Object.is(computePaymentsLeft(50, 12, 100), 0)).toBe(true)
    expect(computePaymentsLeft(-100, 0, 50)).toBe(0)
    expect(computePaymentsLeft(NaN, 0, 50)).toBe(0)
    expect(computePaymentsLeft(100, NaN, 50)).toBe(0)
  })

  it('charges a month of the yearly rate', () => {
    expect(computeMonthlyInterest(1200, 12)).toBeCloseTo(12, 10)
    expect(computeMonthlyInterest(-50, 12)).toBeCloseTo(-0.5, 10)
  })
})
