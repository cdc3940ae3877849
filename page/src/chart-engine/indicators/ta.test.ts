import { describe, expect, it } from 'vitest'
import { TA } from './ta'

const N = NaN

/** Compares series: NaN only where NaN is expected, numbers within 1e-9. */
function expectSeries(actual: ArrayLike<number>, expected: readonly number[], digits = 9): void {
  expect(actual.length).toBe(expected.length)
  expected.forEach((e, i) => {
    const a = actual[i]!
    if (Number.isNaN(e)) expect(a, `index ${i}`).toBeNaN()
    else expect(a, `index ${i}`).toBeCloseTo(e, digits)
  })
}

/** Long series compared in one assertion: the first index that differs, or none. */
function firstDifference(got: ArrayLike<number>, want: ArrayLike<number>, tolerance: number): string | null {
  if (got.length !== want.length) return `length ${got.length} instead of ${want.length}`
  for (let i = 0; i < want.length; i++) {
    const g = got[i]!
    const w = want[i]!
    if (Number.isNaN(w) ? !Number.isNaN(g) : !(Math.abs(g - w) <= tolerance)) return `index ${i}: ${g} instead of ${w}`
  }
  return null
}

/** A deterministic noisy series with occasional gaps and repeated values. */
function noisy(n: number, seed: number, gaps = true): number[] {
  let s = seed >>> 0
  const rand = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 4294967296
  }
  const out: number[] = []
  let p = 100
  for (let i = 0; i < n; i++) {
    p += (rand() - 0.5) * 2
    const r = rand()
    if (gaps && r < 0.01) out.push(NaN)
    else if (r < 0.05) out.push(out[i - 1] ?? p)
    else out.push(Math.round(p * 100) / 100)
  }
  return out
}

/** The obvious per-window computation, to hold the sliding forms against. */
function naive(s: readonly number[], n: number, f: (w: number[]) => number): number[] {
  return s.map((_, i) => {
    if (i < n - 1) return NaN
    const w = s.slice(i - n + 1, i + 1)
    return w.every(Number.isFinite) ? f(w) : NaN
  })
}

const windowMean = (w: number[]) => w.reduce((a, b) => a + b, 0) / w.length
const windowStdev = (w: number[]) => {
  const m = windowMean(w)
  return Math.sqrt(w.reduce((a, b) => a + (b - m) ** 2, 0) / w.length)
}

describe('length rule', () => {
  it.each([
    ['zero', 0],
    ['negative', -3],
    ['NaN', NaN],
    ['text', 'ten'],
    ['missing', undefined],
    ['rounds down to 1', 1.4],
  ])('a length that is %s acts as 1', (_name, len) => {
    const s = [1, 2, 3, 4]
    expectSeries(TA.sma(s, len), [1, 2, 3, 4])
    expectSeries(TA.ema(s, len), [1, 2, 3, 4])
    expectSeries(TA.highest(s, len), [1, 2, 3, 4])
  })

  it('rounds a fractional length', () => {
    expectSeries(TA.sma([1, 2, 3, 4], 1.6), [N, 1.5, 2.5, 3.5])
  })

  it('gives all NaN when the window is longer than the series', () => {
    for (const f of [TA.sma, TA.wma, TA.stdev, TA.highest, TA.linreg, TA.rci]) {
      expectSeries(f([1, 2, 3], 5), [N, N, N])
    }
  })
})

describe('windows and gaps', () => {
  it('a NaN spoils every window that holds it', () => {
    expectSeries(TA.sma([1, 2, NaN, 4, 5, 6], 3), [N, N, N, N, N, 5])
    expectSeries(TA.sum([1, 2, NaN, 4, 5, 6], 3), [N, N, N, N, N, 15])
    expectSeries(TA.wma([1, 2, NaN, 4, 5, 6], 3), [N, N, N, N, N, (4 + 10 + 18) / 6])
    expectSeries(TA.stdev([1, 2, NaN, 4, 5, 6], 3), [N, N, N, N, N, Math.sqrt(2 / 3)])
  })

  it('rolling hands the window and the index, NaN while the window holds a gap', () => {
    const seen: number[] = []
    const out = TA.rolling([1, 2, NaN, 4, 5], 2, (w, i) => {
      seen.push(i)
      return w[0]! * 10 + w[1]!
    })
    expectSeries(out, [N, 12, N, N, 45])
    expect(seen).toEqual([1, 4])
  })

  it.each([
    ['sum', (s: number[], n: number) => TA.sum(s, n), (w: number[]) => w.reduce((a, b) => a + b, 0)],
    ['sma', (s: number[], n: number) => TA.sma(s, n), windowMean],
    ['wma', (s: number[], n: number) => TA.wma(s, n), (w: number[]) => w.reduce((a, b, j) => a + (j + 1) * b, 0) / ((w.length * (w.length + 1)) / 2)],
    ['stdev', (s: number[], n: number) => TA.stdev(s, n), windowStdev],
    ['dev', (s: number[], n: number) => TA.dev(s, n), (w: number[]) => {
      const m = windowMean(w)
      return w.reduce((a, b) => a + Math.abs(b - m), 0) / w.length
    }],
  ])('%s follows the per-window value over a long series with gaps', (_name, f, ref) => {
    const s = noisy(20_000, 3)
    for (const n of [1, 2, 9, 50]) {
      expect(firstDifference(f(s, n), naive(s, n, ref), 1e-7), `length ${n}`).toBeNull()
    }
  })
})

describe('standard deviation', () => {
  it('is the population deviation', () => {
    expectSeries(TA.stdev([2, 4, 4, 4, 5, 5, 7, 9], 8), [N, N, N, N, N, N, N, 2])
  })

  it('is exactly 0 on every flat window, whatever came before', () => {
    for (const value of [0.1, 0.7, 1.1, 1234.5678, 1e-9]) {
      for (const n of [2, 3, 5, 7]) {
        const s = [...noisy(3 * n + 1, n, false), ...Array<number>(4 * n).fill(value)]
        const flatFrom = s.length - 4 * n + n - 1
        const sd = TA.stdev(s, n)
        const md = TA.dev(s, n)
        for (let i = flatFrom; i < s.length; i++) {
          expect(sd[i], `stdev ${value} ${n} ${i}`).toBe(0)
          expect(md[i], `dev ${value} ${n} ${i}`).toBe(0)
        }
      }
    }
  })

  it('is exactly 0 on a flat window, also after moving data', () => {
    const s = [1.3, 7.9, 2.2, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1]
    const sd = TA.stdev(s, 3)
    expect(sd[5]).toBe(0)
    expect(sd[8]).toBe(0)
    expect(TA.dev(s, 3)[8]).toBe(0)
    expect(TA.linregStderr(s, 3)[8]).toBe(0)
  })
})

describe('exponential family', () => {
  it.each([
    ['seeds with the mean of the first n values', [1, 2, 3, 4, 5], [N, N, 2, 3, 4]],
    ['seeds on the first n consecutive finite values', [N, N, 1, 2, 3, 4], [N, N, N, N, 2, 3]],
    ['restarts the seeding on a NaN', [N, 1, 2, N, 3, 4, 5, 6], [N, N, N, N, N, N, 4, 5]],
    ['leaves one NaN for a gap after seeding', [1, 2, 3, N, 5], [N, N, 2, N, 3.5]],
  ])('ema %s', (_name, input, expected) => {
    expectSeries(TA.ema(input, 3), expected)
  })

  it('rma smooths with 1/n', () => {
    expectSeries(TA.rma([1, 2, 3, 4], 2), [N, 1.5, 2.25, 3.125])
  })

  it('emaAlpha takes its own factor', () => {
    expectSeries(TA.emaAlpha([2, 4, 8], 1, 0.25), [2, 2.5, 3.875])
  })

  it('dema and tema combine the nested averages', () => {
    const s = noisy(200, 5, false)
    const e1 = TA.ema(s, 4)
    const e2 = TA.ema(e1, 4)
    const e3 = TA.ema(e2, 4)
    const dema = TA.dema(s, 4)
    const tema = TA.tema(s, 4)
    for (let i = 0; i < s.length; i++) {
      if (Number.isNaN(e2[i]!)) expect(dema[i]).toBeNaN()
      else expect(dema[i]).toBeCloseTo(2 * e1[i]! - e2[i]!, 9)
      if (Number.isNaN(e3[i]!)) expect(tema[i]).toBeNaN()
      else expect(tema[i]).toBeCloseTo(3 * e1[i]! - 3 * e2[i]! + e3[i]!, 9)
    }
  })
})

describe('weighted averages', () => {
  it('wma weighs the newest value most', () => {
    expectSeries(TA.wma([1, 2, 3, 4], 3), [N, N, 14 / 6, 20 / 6])
  })

  it('vwma weighs by volume and has no value while the volume mean is 0', () => {
    expectSeries(TA.vwma([10, 20, 30, 40], [1, 3, 0, 0], 2), [N, 17.5, 20, N])
  })

  it('hma is the wma of 2·wma(n/2) − wma(n) over √n', () => {
    const s = noisy(100, 9, false)
    const inner = TA.zip(TA.wma(s, 4), TA.wma(s, 9), (a, b) => 2 * a - b)
    expectSeries(TA.hma(s, 9), Array.from(TA.wma(inner, 3)))
  })

  it('alma uses Gaussian weights around the offset', () => {
    const n = 5
    const m = 0.85 * (n - 1)
    const d = n / 6
    const w = Array.from({ length: n }, (_, j) => Math.exp(-((j - m) ** 2) / (2 * d * d)))
    const s = [3, 1, 4, 1, 5, 9]
    const at = (i: number) => w.reduce((a, wj, j) => a + wj * s[i - n + 1 + j]!, 0) / w.reduce((a, b) => a + b, 0)
    expectSeries(TA.alma(s, n, 0.85, 6), [N, N, N, N, at(4), at(5)])
  })

  it('hamming weighs with 0.54 − 0.46·cos, and 1 for a single value', () => {
    // Weights 0.08, 1, 0.08.
    expectSeries(TA.hamming([1, 2, 3, 4], 3), [N, N, (0.08 + 2 + 0.24) / 1.16, (0.16 + 3 + 0.32) / 1.16])
    expectSeries(TA.hamming([5, 6], 1), [5, 6])
  })

  it('swma weighs 1, 2, 2, 1', () => {
    expectSeries(TA.swma([1, 2, 3, 4, 5]), [N, N, N, 2.5, 3.5])
  })
})

describe('ma by type', () => {
  const s = [1, 2, 3, 4, 5, 6]
  it.each([
    ['EMA', TA.ema(s, 3)],
    ['SMMA (RMA)', TA.rma(s, 3)],
    ['RMA', TA.rma(s, 3)],
    ['WMA', TA.wma(s, 3)],
    ['HMA', TA.hma(s, 3)],
    ['SMA', TA.sma(s, 3)],
    ['anything else', TA.sma(s, 3)],
  ])('%s', (type, expected) => {
    expectSeries(TA.ma(type, s, 3), Array.from(expected))
  })

  it('VWMA uses the volume', () => {
    expectSeries(TA.ma('VWMA', [10, 20], 2, [1, 3]), [N, 17.5])
  })

  it('offers the user five types', () => {
    expect(TA.MA_TYPES).toEqual(['SMA', 'EMA', 'SMMA (RMA)', 'WMA', 'VWMA'])
  })
})

describe('kama', () => {
  it('adapts between the fast and slow factors by the efficiency ratio', () => {
    const s = [10, 11, 12, 13, 12]
    const f = 2 / 3
    const g = 2 / 31
    const out = TA.kama(s, 2, 2, 30)
    // Bar 2: a straight move (ratio 1); the base is the previous value of the source.
    const k2 = 11 + f * f * (12 - 11)
    // Bar 3: still straight; the base is the previous output.
    const k3 = k2 + f * f * (13 - k2)
    // Bar 4: up 1, down 1 over a noise of 2: ratio 0.
    const k4 = k3 + g * g * (12 - k3)
    expectSeries(out, [N, N, k2, k3, k4])
  })
})

describe('statistics', () => {
  it('linreg is exact on a line and reads the offset back from the newest bar', () => {
    const line = [3, 5, 7, 9, 11, 13]
    expectSeries(TA.linreg(line, 4), [N, N, N, 9, 11, 13])
    expectSeries(TA.linreg(line, 4, 1), [N, N, N, 7, 9, 11])
    expectSeries(TA.linregStderr(line, 4), [N, N, N, 0, 0, 0])
    expectSeries(TA.linreg([4, 8], 1), [4, 8])
  })

  it('linreg and its standard error follow the least-squares fit of each window', () => {
    const s = noisy(5_000, 11)
    const fit = (w: number[]) => {
      const n = w.length
      const xm = (n - 1) / 2
      const ym = windowMean(w)
      let sxy = 0
      let sxx = 0
      w.forEach((y, j) => {
        sxy += (j - xm) * (y - ym)
        sxx += (j - xm) ** 2
      })
      const b = sxy / sxx
      return { a: ym - b * xm, b }
    }
    const n = 14
    const lr = TA.linreg(s, n, 2)
    const se = TA.linregStderr(s, n)
    const wantLr = naive(s, n, (w) => {
      const { a, b } = fit(w)
      return a + b * (n - 1 - 2)
    })
    const wantSe = naive(s, n, (w) => {
      const { a, b } = fit(w)
      return Math.sqrt(w.reduce((acc, y, j) => acc + (y - (a + b * j)) ** 2, 0) / (n - 2))
    })
    expect(firstDifference(lr, wantLr, 1e-7)).toBeNull()
    expect(firstDifference(se, wantSe, 1e-6)).toBeNull()
    expectSeries(TA.linregStderr([1, 2, 3], 2), [N, N, N])
  })

  it('correlation is ±1 on lines and NaN on a flat window or a gap', () => {
    expectSeries(TA.correlation([1, 2, 3, 4], [2, 4, 6, 8], 3), [N, N, 1, 1])
    expectSeries(TA.correlation([1, 2, 3, 4], [8, 6, 4, 2], 3), [N, N, -1, -1])
    expectSeries(TA.correlation([1, 2, 3, 4], [5, 5, 5, 6], 3), [N, N, N, Math.sqrt(3) / 2])
    expectSeries(TA.correlation([1, NaN, 3, 4, 5], [1, 2, 3, 4, 6], 3), [N, N, N, N, 3 / Math.sqrt(2 * (14 / 3))])
  })

  it('percentrank counts the previous n values at or below the current one', () => {
    expectSeries(TA.percentrank([1, 3, 2, 2, 5, 0], 3), [N, N, N, 200 / 3, 100, 0])
    expectSeries(TA.percentrank([1, NaN, 2, 3, 4, 5], 2), [N, N, N, N, 100, 100])
  })

  it('percentrank and the nearest-rank percentile follow the window over a long series', () => {
    const s = noisy(5_000, 13)
    const n = 20
    const wantPrs: number[] = []
    const wantPns: number[] = []
    for (let i = 0; i < s.length; i++) {
      const prev = s.slice(Math.max(0, i - n), i)
      const wantPr =
        i >= n && Number.isFinite(s[i]!) && prev.every(Number.isFinite)
          ? (100 * prev.filter((v) => v <= s[i]!).length) / n
          : NaN
      const w = s.slice(Math.max(0, i - n + 1), i + 1)
      const wantPn =
        i >= n - 1 && w.every(Number.isFinite) ? [...w].sort((a, b) => a - b)[Math.ceil(0.3 * n) - 1]! : NaN
      wantPrs.push(wantPr)
      wantPns.push(wantPn)
    }
    expect(firstDifference(TA.percentrank(s, n), wantPrs, 1e-9)).toBeNull()
    expect(firstDifference(TA.percentileNearestRank(s, n, 30), wantPns, 0)).toBeNull()
  })

  it('the nearest-rank percentile clamps its rank', () => {
    expectSeries(TA.percentileNearestRank([5, 1, 3], 3, 50), [N, N, 3])
    expectSeries(TA.percentileNearestRank([5, 1, 3], 3, 0), [N, N, 1])
    expectSeries(TA.percentileNearestRank([5, 1, 3], 3, 100), [N, N, 5])
  })
})

describe('extremes', () => {
  it('skips NaN values and gives NaN only when the window holds nothing else', () => {
    expectSeries(TA.highest([1, N, 3, 2, N, N], 2), [N, 1, 3, 3, 2, N])
    expectSeries(TA.lowest([4, N, 3, 5, N, N], 2), [N, 4, 3, 3, 5, N])
  })

  it('reports the offset of the latest of equal extremes', () => {
    expectSeries(TA.highestbars([5, 1, 5, 2], 3), [N, N, 0, -1])
    expectSeries(TA.lowestbars([1, 3, 1, 4, 2], 3), [N, N, 0, -1, -2])
  })

  it('follows the window over a long series', () => {
    const s = noisy(10_000, 17)
    for (const n of [1, 3, 30]) {
      const finiteWindow = (i: number) => s.slice(Math.max(0, i - n + 1), i + 1).filter(Number.isFinite)
      const want = (f: (...v: number[]) => number) =>
        s.map((_, i) => {
          const w = finiteWindow(i)
          return i < n - 1 || w.length === 0 ? NaN : f(...w)
        })
      expect(firstDifference(TA.highest(s, n), want(Math.max), 0)).toBeNull()
      expect(firstDifference(TA.lowest(s, n), want(Math.min), 0)).toBeNull()
    }
  })

  it.each([
    ['a clear high', [1, 3, 2], [N, N, 3]],
    ['two equal highs side by side', [1, 3, 3, 1], [N, N, N, N]],
    ['a missing neighbour', [N, 3, 2], [N, N, N]],
  ])('pivothigh: %s', (_name, s, expected) => {
    expectSeries(TA.pivothigh(s, 1, 1), expected)
  })

  it('pivotlow reports on the confirmation bar with its own left and right widths', () => {
    expectSeries(TA.pivotlow([5, 4, 1, 2, 3, 4], 2, 3), [N, N, N, N, N, 1])
  })
})

describe('offsets and running values', () => {
  it.each([
    ['shift', TA.shift([1, 2, 3], 1), [N, 1, 2]],
    ['shift back', TA.shift([1, 2, 3], -1), [2, 3, N]],
    ['change', TA.change([1, 4, 9]), [N, 3, 5]],
    ['change over 2', TA.change([1, 4, 9], 2), [N, N, 8]],
    ['roc', TA.roc([10, 0, 11, 12], 1), [N, -100, N, 100 / 11]],
    ['cum counts NaN as 0', TA.cum([1, N, 2]), [1, 1, 3]],
    ['fixnan', TA.fixnan([N, 1, N, N, 3]), [N, 1, 1, 1, 3]],
  ])('%s', (_name, actual, expected) => {
    expectSeries(actual, expected)
  })
})

describe('oscillators', () => {
  const bars = {
    h: Float64Array.from([11, 12, 12.5, 12.2]),
    l: Float64Array.from([9, 10, 11, 10.8]),
    c: Float64Array.from([10.5, 11.5, 12, 11]),
  }

  it('true range takes the previous close into account, h − l on the first bar', () => {
    expectSeries(TA.tr(bars), [2, 2, 1.5, 1.4])
    expectSeries(TA.tr(bars, false), [N, 2, 1.5, 1.4])
    expectSeries(TA.atr(bars, 2), [N, 2, 1.75, 1.575])
  })

  it.each([
    ['only rises', [1, 2, 3, 4, 5], [N, N, N, 100, 100]],
    ['only falls', [5, 4, 3, 2, 1], [N, N, N, 0, 0]],
    ['is flat', [3, 3, 3, 3], [N, N, N, 100]],
  ])('rsi of a series that %s', (_name, s, expected) => {
    expectSeries(TA.rsi(s, 3), expected)
  })

  it('rsi seeds its averages with the mean of the first n changes', () => {
    // Changes +1, −2, +3: up 4/3, down 2/3 → 100 − 100 / 3; then up (4/3·2 + 0)/3, down (2/3·2 + 1)/3.
    const up = (8 / 3) / 3
    const down = (4 / 3 + 1) / 3
    expectSeries(TA.rsi([10, 11, 9, 12, 11], 3), [N, N, N, 100 - 100 / 3, 100 - 100 / (1 + up / down)])
  })

  it('stoch of a flat series is NaN', () => {
    expectSeries(TA.stoch([5, 5, 5], [5, 5, 5], [5, 5, 5], 2), [N, N, N])
    expectSeries(TA.stoch([2, 4], [3, 5], [1, 2], 2), [N, 75])
  })

  it('cci divides by 0.015 times the mean deviation and is NaN on a flat window', () => {
    expectSeries(TA.cci([1, 2, 3, 3, 3, 3], 3), [N, N, 1 / (0.015 * (2 / 3)), (3 - 8 / 3) / (0.015 * (4 / 9)), N, N])
  })

  it('mfi sums the money flows of rising and falling bars', () => {
    // Flows: bar 1 up 2·20, bar 2 down 3·10, bar 3 up 1·30.
    expectSeries(TA.mfi([10, 20, 10, 30], [1, 2, 3, 1], 2), [N, N, 100 - 100 / (1 + 40 / 30), 100 - 100 / (1 + 30 / 30)])
    expectSeries(TA.mfi([1, 2, 3, 4], [1, 1, 1, 1], 2), [N, N, 100, 100])
  })

  it('tsi is the ratio of the double-smoothed change to its magnitude', () => {
    expectSeries(TA.tsi([1, 2, 3, 4, 5], 2, 2), [N, N, N, 1, 1])
    expectSeries(TA.tsi([5, 5, 5, 5, 5], 2, 2), [N, N, N, N, N])
  })
})

describe('rank correlation', () => {
  /** Spearman's formula with average ranks for ties, computed window by window. */
  function rciNaive(s: readonly number[], n: number): number[] {
    return s.map((_, i) => {
      if (i < n - 1) return NaN
      const w = s.slice(i - n + 1, i + 1)
      if (!w.every(Number.isFinite)) return NaN
      let d2 = 0
      w.forEach((v, j) => {
        const greater = w.filter((u) => u > v).length
        const equal = w.filter((u) => u === v).length
        const priceRank = greater + (equal + 1) / 2
        const timeRank = n - j
        d2 += (timeRank - priceRank) ** 2
      })
      return (1 - (6 * d2) / (n * (n * n - 1))) * 100
    })
  }

  it('is 100 for a rising window, −100 for a falling one', () => {
    expectSeries(TA.rci([1, 2, 3, 4], 3), [N, N, 100, 100])
    expectSeries(TA.rci([4, 3, 2, 1], 3), [N, N, -100, -100])
    expectSeries(TA.rci([1, 2], 1), [N, N])
  })

  it('shares the mean rank between equal prices', () => {
    // Window 1, 1, 2: price ranks 2.5, 2.5, 1; time ranks 3, 2, 1.
    expectSeries(TA.rci([1, 1, 2], 3), [N, N, (1 - (6 * 0.5) / 24) * 100])
  })

  it('follows the windowed formula over a long series with ties and gaps', () => {
    const s = noisy(3_000, 19).map((v) => (Number.isNaN(v) ? v : Math.round(v)))
    for (const n of [2, 10, 31]) {
      expect(firstDifference(TA.rci(s, n), rciNaive(s, n), 1e-9)).toBeNull()
    }
  })
})

describe('zigzag', () => {
  const x = (highs: number[], lows: number[]) => ({ h: Float64Array.from(highs), l: Float64Array.from(lows) })

  it('drops a swing smaller than the threshold', () => {
    // A high of 100, a low of 96 (4 %) and a high of 110.
    const bars = x([90, 100, 98, 97, 99, 110, 105], [89, 99, 97, 96, 98, 109, 104])
    const pivots = TA.zigzag(bars, 5, 1)
    expect(pivots).toEqual([{ i: 5, p: 110, hi: true }])
  })

  it('keeps a swing at least as large as the threshold, and the higher of two highs in a row', () => {
    // The low of 97 is a 3 % swing: dropped, so 102 follows 100 as a second high and replaces it.
    const bars = x([90, 100, 98, 102, 90, 95, 93], [89, 99, 97, 101, 85, 94, 92])
    expect(TA.zigzag(bars, 5, 1)).toEqual([
      { i: 3, p: 102, hi: true },
      { i: 4, p: 85, hi: false },
      { i: 5, p: 95, hi: true },
    ])
  })

  it('takes the threshold from a function of the bar, and keeps nothing for a threshold that is not a number', () => {
    const bars = x([90, 100, 98, 102, 90, 95, 93], [89, 99, 97, 101, 85, 94, 92])
    expect(TA.zigzag(bars, (i) => (i === 5 ? 50 : 5), 1)).toHaveLength(2)
    expect(TA.zigzag(bars, NaN, 1)).toEqual([{ i: 3, p: 102, hi: true }])
  })

  it.each([
    [
      'negative prices swing by their size',
      x([-10, -5, -8, -9, -6, -2, -4], [-11, -6, -9, -10, -7, -3, -5]),
      [
        { i: 1, p: -5, hi: true },
        { i: 3, p: -10, hi: false },
        { i: 5, p: -2, hi: true },
      ],
    ],
    // A low at 0 would make the next swing infinite: it is not kept, and 8 stays below 10.
    ['a pivot at 0 is never kept', x([5, 10, 2, 1, 3, 8, 6], [4, 9, 1, 0, 2, 7, 5]), [{ i: 1, p: 10, hi: true }]],
  ])('%s', (_name, bars, expected) => {
    expect(TA.zigzag(bars, 20, 1)).toEqual(expected)
  })

  it('a flat market keeps only its first pivot', () => {
    const flat = x([10, 10, 10, 10, 10], [10, 10, 10, 10, 10])
    expect(TA.zigzag(flat, 5, 1)).toEqual([{ i: 1, p: 10, hi: true }])
  })
})

describe('periods', () => {
  const day = 86_400_000
  const monday = Date.UTC(2024, 0, 1)

  it('weeks start on Monday', () => {
    const sunday = monday - day
    expect(TA.periodKey(sunday, 'W')).not.toBe(TA.periodKey(monday, 'W'))
    expect(TA.periodKey(monday, 'W')).toBe(TA.periodKey(monday + 6 * day + 3_600_000, 'W'))
    expect(TA.periodKey(monday + 7 * day, 'W')).toBe(TA.periodKey(monday, 'W') + 1)
  })

  it.each([
    ['M', Date.UTC(2024, 4, 31, 23), 2024 * 12 + 4],
    ['Q', Date.UTC(2024, 5, 30), 2024 * 4 + 1],
    ['Y', Date.UTC(2023, 11, 31, 23, 59), 2023],
    ['D', Date.UTC(1970, 0, 3, 5), 2],
    [240, Date.UTC(1970, 0, 1, 9), 2],
  ])('key %s', (p, t, key) => {
    expect(TA.periodKey(t, p)).toBe(key)
  })

  it('groups consecutive bars of a period, and starts a new record when a key recurs', () => {
    const hour = 3_600_000
    const t = [0, hour, day, day + hour, 2 * hour].map((v) => v + monday)
    const x = {
      t: Float64Array.from(t),
      o: Float64Array.from([1, 2, 3, 4, 5]),
      h: Float64Array.from([5, 9, 7, 6, 8]),
      l: Float64Array.from([0, 1, 2, 1, 3]),
      c: Float64Array.from([2, 3, 4, 5, 6]),
    }
    const d0 = TA.periodKey(monday, 'D')
    expect(TA.periods(x, 'D')).toEqual([
      { k: d0, a: 0, b: 1, o: 1, h: 9, l: 0, c: 3 },
      { k: d0 + 1, a: 2, b: 3, o: 3, h: 7, l: 1, c: 5 },
      { k: d0, a: 4, b: 4, o: 5, h: 8, l: 3, c: 6 },
    ])
  })

  it.each(['M', 'Q', 'Y', 'W', 'D'])('calendar periods %s start exactly where the key of a bar changes', (p) => {
    // Steps of 1 to 30 hours over six years, across month, quarter and year ends and a leap day.
    const t: number[] = []
    for (let v = Date.UTC(2019, 11, 31, 22), k = 0; v < Date.UTC(2026, 0, 1); v += ((k++ * 7) % 30) * 3_600_000 + 3_600_000) t.push(v)
    const x = { t: Float64Array.from(t), o: Float64Array.from(t), h: Float64Array.from(t), l: Float64Array.from(t), c: Float64Array.from(t) }
    const starts = TA.periods(x, p).map((q) => [q.a, q.k])
    const expected = t.flatMap((v, i) => (i === 0 || TA.periodKey(v, p) !== TA.periodKey(t[i - 1]!, p) ? [[i, TA.periodKey(v, p)]] : []))
    expect(starts).toEqual(expected)
  })
})

describe('moon phases', () => {
  it('finds new and full moons within minutes, sorted, inside the range only', () => {
    const t0 = Date.UTC(2024, 3, 1)
    const t1 = Date.UTC(2024, 4, 1)
    const events = TA.moonPhases(t0, t1)
    expect(events.map((e) => e.full)).toEqual([false, true])
    const minutes = 60_000
    expect(Math.abs(events[0]!.t - Date.UTC(2024, 3, 8, 18, 21))).toBeLessThan(10 * minutes)
    expect(Math.abs(events[1]!.t - Date.UTC(2024, 3, 23, 23, 49))).toBeLessThan(10 * minutes)
    const y2000 = TA.moonPhases(Date.UTC(2000, 0, 1), Date.UTC(2000, 0, 10))
    expect(y2000).toHaveLength(1)
    expect(Math.abs(y2000[0]!.t - Date.UTC(2000, 0, 6, 18, 14))).toBeLessThan(10 * minutes)
  })
})

describe('elementary helpers', () => {
  it('fin, nz, blank, mean and zip', () => {
    expect([TA.fin(1), TA.fin(NaN), TA.fin(Infinity), TA.fin('1')]).toEqual([true, false, false, false])
    expect([TA.nz(NaN), TA.nz(NaN, 5), TA.nz(3)]).toEqual([0, 5, 3])
    expectSeries(TA.blank(2), [N, N])
    expect(TA.mean([1, 2, 6])).toBe(3)
    expectSeries(TA.zip([1, 2], [3, 4], (a, b, i) => a * b + i), [3, 9])
  })

  it('leaves its inputs unchanged', () => {
    const s = Float64Array.from([3, 1, 4, 1, 5, 9, 2, 6])
    const copy = s.slice()
    for (const f of [TA.sma, TA.ema, TA.rma, TA.wma, TA.stdev, TA.highest, TA.rci, TA.percentrank, TA.swma, TA.sum]) {
      f(s, 3)
      expect(s).toEqual(copy)
    }
    TA.rolling(s, 3, (w) => {
      w[0] = 99
      return 0
    })
    expect(s).toEqual(copy)
  })
})
