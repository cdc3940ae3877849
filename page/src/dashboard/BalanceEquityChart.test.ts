import { percentChange, toggleCompared } from './BalanceEquityChart'

describe('compare mode', () => {
  it.each([
    ['switches an account off', ['acc-1', 'acc-2'], 'acc-1', ['acc-2']],
    ['switches one on, in the sample order', ['acc-3'], 'acc-1', ['acc-1', 'acc-3']],
    ['keeps the last one selected', ['acc-2'], 'acc-2', ['acc-2']],
  ])('%s', (_name, compared, id, next) => {
    expect(toggleCompared(compared, id)).toEqual(next)
  })

  it('measures each series from its first value, flat at 0 when that is 0', () => {
    const change = percentChange([{ t: 1, v: 200 }, { t: 2, v: 210 }, { t: 3, v: 190 }]).map((p) => p.v)
    expect(change).toEqual([0, expect.closeTo(5, 9), expect.closeTo(-5, 9)])
    expect(percentChange([{ t: 1, v: 0 }, { t: 2, v: 10 }]).map((p) => p.v)).toEqual([0, 0])
  })
})
