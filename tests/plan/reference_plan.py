#!/usr/bin/env python3
"""A second, plain model of the payoff planner's month loop, written apart from the C++ one,
that the hand-checked tables in plan_terms_test.cpp were computed with. Amounts are whole
cents, rates millionths of a percent; every rounding is half up.

    python3 tests/plan/reference_plan.py     prints the figures of each table row
"""


def half_up(numerator, denominator):
    return (2 * numerator + denominator) // (2 * denominator)


def interest_of(balance, rate):
    return half_up(balance * rate, 1200 * 10**6)


def run(debts, budget=None, steps=(), strategy='avalanche', alone_payment=None, last_month=1200):
    """debts: dicts with balance, rate, minimum and optionally rule=(percent, floor, plus),
    intro=(rate, months, deferred). budget None: minimums only (each debt on its own);
    alone_payment: every debt pays max(payment, minimum). Returns months, paid, interest,
    per-debt payoff months and the short months (first, count, largest)."""
    balances = [max(d['balance'], 0) for d in debts]
    deferred = [0] * len(debts)
    payoff = [0 if b == 0 else None for b in balances]
    order = sorted(range(len(debts)), key=lambda i: -debts[i]['rate']) if strategy == 'avalanche' else list(range(len(debts)))
    paid = interest_total = 0
    short = []
    steps = dict(steps)
    month = 0
    while any(balances) and month < last_month:
        month += 1
        budget = steps.get(month, budget)
        spent = 0
        for i, d in enumerate(debts):
            if balances[i] == 0:
                continue
            intro = d.get('intro')
            carried = 0
            if intro and intro[2] and month <= intro[1]:
                deferred[i] += interest_of(balances[i], d['rate'])
            if intro and intro[2] and month == intro[1] + 1:
                carried = deferred[i]
            rate = intro[0] if intro and month <= intro[1] else d['rate']
            balance = balances[i] + carried
            accrued = interest_of(balance, rate)
            due = balance + accrued
            interest = accrued + carried
            rule = d.get('rule')
            if rule:
                minimum = min(due, max(rule[1], half_up(due * rule[0], 100 * 10**6) + (interest if rule[2] else 0)))
            else:
                minimum = min(due, d['minimum'])
            payment = minimum if alone_payment is None else min(due, max(alone_payment, minimum))
            balances[i] = due - payment
            spent += payment
            interest_total += interest
            if balances[i] == 0:
                payoff[i] = month
        if budget is not None:
            if spent > budget:
                short.append((month, spent - budget))
            left = budget - spent
            for i in order:
                if left <= 0:
                    break
                pay = min(left, balances[i])
                if pay and balances[i] == pay:
                    payoff[i] = month
                balances[i] -= pay
                left -= pay
                spent += pay
        paid += spent
    shortfall = (short[0][0], len(short), max(s for _, s in short)) if short else None
    return {'months': month if not any(balances) else None, 'paid': paid, 'interest': interest_total,
            'payoff': payoff, 'short': shortfall}


def clearing_payment(debt, months=36):
    """The least payment, from the first month's minimum up, that clears the debt alone."""
    first = run([debt], alone_payment=0, last_month=1)  # the first month, paying its minimum
    low = first['paid']
    if run([debt], alone_payment=low, last_month=months)['months'] is not None:
        return low, run([debt], alone_payment=low, last_month=months)['paid']
    high = debt['balance'] + first['interest']
    while high - low > 1:
        middle = (low + high) // 2
        if run([debt], alone_payment=middle, last_month=months)['months'] is not None:
            high = middle
        else:
            low = middle
    return high, run([debt], alone_payment=high, last_month=months)['paid']


def debt(balance, rate, minimum=0, rule=None, intro=None):
    return {'balance': balance, 'rate': rate, 'minimum': minimum, 'rule': rule, 'intro': intro}


PERCENT = 10**6  # one percent in millionths

if __name__ == '__main__':
    rows = {
        'percent alone: 1,000.00 at 18%, 3%': debt(100000, 18 * PERCENT, rule=(3 * PERCENT, 0, False)),
        'percent plus interest: 2,000.00 at 24%, 1% + interest, floor 25': debt(200000, 24 * PERCENT, rule=(PERCENT, 2500, True)),
        'floor decides: 500.00 at 20%, 2% or 25': debt(50000, 20 * PERCENT, rule=(2 * PERCENT, 2500, False)),
        'intro: 1,500.00 at 24%, 0% for 12, minimum 100': debt(150000, 24 * PERCENT, 10000, intro=(0, 12, False)),
        'deferred: 1,500.00 at 24%, 0% for 12 deferred, minimum 100': debt(150000, 24 * PERCENT, 10000, intro=(0, 12, True)),
        'deferred, paid in time: 1,200.00 at 24%, minimum 100': debt(120000, 24 * PERCENT, 10000, intro=(0, 12, True)),
        'statement: 1,000.00 at 17%, 2% or 20': debt(100000, 17 * PERCENT, rule=(2 * PERCENT, 2000, False)),
    }
    for name, d in rows.items():
        alone = run([d])
        print(f"{name}: minimums only {alone['months']} months, paid {alone['paid']}, interest {alone['interest']}; "
              f"in 36: {clearing_payment(d)}")
    two = [debt(100000, 0, 10000), debt(60000, 0, 5000)]
    print('step down below the minimums:', run(two, budget=20000, steps=[(3, 12000)]))
    print('step up:', run([debt(100000, 0, 5000)], budget=10000, steps=[(4, 30000)]))
    three = [debt(300000, 20 * PERCENT, 6000), debt(800000, 5 * PERCENT, 20000), debt(20000, 10 * PERCENT, 2500)]
    print('left out (the middle one):', run([three[0], three[2]], budget=30000))
