// Every built-in definition and every series function held to its exact output: a digest of each
// result's bits (−0 apart from 0; NaN as one value) on fixed random data. Faster forms of the
// calculations must keep these; a changed digest names the definition or function that moved.

import { describe, expect, it } from 'vitest'
import { SOURCES } from './registry'
import { TA } from './ta'
import { randomBars, testNamespace } from './testNamespace'
import type { IndicatorBar } from './types'

/** Two 32-bit lanes over the 32-bit words of what is fed in. */
class Digest {
  private a = 0x811c9dc5
  private b = 0x2545f491
  private readonly f = new Float64Array(1)
  private readonly w = new Uint32Array(this.f.buffer)

  word(x: number): void {
    this.a = Math.imul(this.a ^ x, 0x01000193)
    this.b = Math.imul((this.b ^ x) + 0x9e3779b9, 0x85ebca6b)
    this.b ^= this.b >>> 13
  }

  num(x: number): void {
    if (Number.isNaN(x)) {
      this.word(0x7ff80000)
      this.word(1)
      return
    }
    this.f[0] = x
    this.word(this.w[0]!)
    this.word(this.w[1]!)
  }

  text(s: string): void {
    this.word(s.length)
    for (let i = 0; i < s.length; i++) this.word(s.charCodeAt(i))
  }

  value(v: unknown): void {
    if (typeof v === 'number') {
      this.text('n')
      this.num(v)
    } else if (typeof v === 'string') {
      this.text('s')
      this.text(v)
    } else if (typeof v === 'boolean') this.text(v ? 'true' : 'false')
    else if (v === null || v === undefined) this.text(String(v))
    else if (ArrayBuffer.isView(v)) {
      const a = v as unknown as ArrayLike<number>
      this.text(v.constructor.name)
      this.word(a.length)
      for (let i = 0; i < a.length; i++) this.num(a[i]!)
    } else if (Array.isArray(v)) {
      this.text('[')
      this.word(v.length)
      for (const e of v) this.value(e)
    } else if (typeof v === 'object') {
      this.text('{')
      const keys = Object.keys(v).sort()
      this.word(keys.length)
      for (const k of keys) {
        this.text(k)
        this.value((v as Record<string, unknown>)[k])
      }
    } else this.text(typeof v)
  }

  hex(): string {
    return (this.a >>> 0).toString(16).padStart(8, '0') + (this.b >>> 0).toString(16).padStart(8, '0')
  }
}

function digestOf(values: readonly unknown[]): string {
  const d = new Digest()
  for (const v of values) d.value(v)
  return d.hex()
}

/** Prices on a 0.25 grid: flat windows and equal values (ties) happen often. */
function gridBars(n: number, seed: number): IndicatorBar[] {
  const q = (v: number) => Math.max(0.25, Math.round(v * 4) / 4)
  return randomBars(n, seed).map((b) => ({ ...b, o: q(b.o), h: q(b.h), l: q(b.l), c: q(b.c) }))
}

const FIXTURES: readonly (readonly [IndicatorBar[], { a: number; b: number }])[] = [
  [randomBars(1500, 11), { a: 1300, b: 1499 }],
  [gridBars(1200, 5), { a: 1000, b: 1150 }],
]

const DEFINITIONS: Record<string, string> = {
  sma: 'b3993481ff5899c7',
  ema: '879ee7f569181a80',
  wma: '837da1f313ece4da',
  vwma: 'ecf0b6f98fd31a92',
  hma: '468741c12d09cc73',
  dema: '3af29d913882ac3b',
  tema: 'ad1456f74840f2bf',
  smma: 'a5681218974bc209',
  alma: '05d1e115c5a26209',
  lsma: '43a360f2c34c4e97',
  mcginley: '742799b486081b11',
  'ma-cross': '087e2c6a489d8acd',
  'ema-cross': '5720b4c09885a9e3',
  'ma-ribbon': '4a64e0f1e23fdf5c',
  median: '7bb7745e2cf2cc05',
  kama: '628c346e86178901',
  'ma-hamming': 'abf219247b3ee618',
  'ma2-cross': 'f8b42f4b62836abd',
  'lr-slope': '400e6dabbcccb7c4',
  rsi: 'fd94dc36686b670b',
  macd: '609690b7f248401d',
  stoch: '888f9af1c0059e21',
  'stoch-rsi': 'b9ab3e9e037c00b6',
  smi: 'af43bcd655be5c32',
  cci: '9760575e2e8dc504',
  willr: 'e6d997b5d6f38679',
  mom: 'f296b4e96760fe29',
  roc: 'ca0efbb6b437de83',
  ao: 'f869c8fc7d78f74a',
  ac: '7dac920764d29002',
  trix: '37dc8cdcb01e2ce7',
  tsi: '61d786a9a359d042',
  uo: '13bd32dcdc8707ff',
  po: '9db7f3ea76e7cf66',
  dpo: '84f1a2f23c261450',
  coppock: 'd3bff4f1f07ed038',
  kst: '76e6cc776278218d',
  cmo: '53a07c112b100d58',
  fisher: '92de422022d49094',
  rvgi: 'c8efeaface4eead5',
  bop: 'f4b39d2d70b14170',
  bbp: '7929ff494da87373',
  crsi: 'ce292099d7adf15e',
  smii: '3774a12ce7adccac',
  smio: '6a3383cbc0b69016',
  'woodies-cci': '6dc50e0c50bbb2fe',
  pmo: '980dd81e6ad3121a',
  rci: 'ccd8a89f8be6f058',
  'rci-ribbon': 'e1e15801e6237b67',
  'rsi-divergence': '36bcb3375ccd2708',
  'special-k': '54715434927dc4a3',
  bb: 'c97e3a4818f8b453',
  bbpb: 'ae296d4384993cfd',
  bbw: '0be10d38e7207ad3',
  kc: 'bb30892350647cdc',
  dc: 'f824811a492a2b5a',
  env: 'd7a27d1fe5896b11',
  pc: 'ee2c32dbae6d71a9',
  bbtrend: '6d86fb3a20472bb4',
  'std-error-bands': 'fcd067d041bdfceb',
  'bollinger-bars': '72c1d9bb0e3a7a78',
  rvi: '806cba2c18a3b4dd',
  atr: '4ce5e098b8c0658e',
  stdev: '0819161b7da0b96f',
  hv: '906e649e99eb803e',
  ulcer: 'cc3277b9e20eb1e6',
  mass: '097571e1c933c14d',
  'std-error': '98331ed707dd946d',
  chop: 'ba7a9b41215da6c1',
  adx: 'd0d6ad0294080bc8',
  dmi: '2e005b621471cd41',
  obv: '9269cc586b3d1c02',
  aroon: '8ffa06d735427082',
  'aroon-osc': '8980ea61a247f2bf',
  psar: '6b3191adaa687562',
  supertrend: '8a1ed7b9a8e7ca45',
  vortex: '96934e1227fa78df',
  ichimoku: '9000a2d47c01fe2c',
  alligator: 'd021685d6b953992',
  zigzag: '57bb78cf52bfce82',
  lrc: '79fd46d3fa7c5b69',
  cks: '1924e9ea427f7ecd',
  vstop: 'ade3afe86e2808c9',
  'chop-zone': '49fb7657facd5e48',
  'trend-strength': '88edec214ae797e2',
  twap: '5329103b492a760d',
  volume: 'ede4017f93aa02aa',
  ad: 'cd332ef9d6d856b1',
  cmf: 'bf00df0b97002483',
  'chaikin-osc': '685a6a532521bc76',
  mfi: '5951737dea1f3722',
  pvt: '76d461f47479029f',
  efi: '898ebae1029bbd5c',
  eom: '46f097cd1006779e',
  klinger: '6ef80bbea4644a6c',
  'net-volume': 'dec8add95ea4e9f7',
  'vol-osc': '64b400a324aace2e',
  pvi: '45a75c4098203e62',
  nvi: 'e9cfc993133045f8',
  pvo: '027ae00855166f01',
  vwap: '4595e47345c017b4',
  'vol-24h': '3a4fa5fb5269aac6',
  rvat: 'b386f8850c67e8a5',
  'pivots-standard': '6355f98a86abbfa0',
  'pivots-hl': '11acd4d0090d98c1',
  adr: '6318991cba25501e',
  vap: 'b0b4f474948074cb',
  'auto-fib-retracement': '1dd2b3ece29ab50b',
  'auto-fib-extension': '9be7c43fb20579dd',
  'auto-pitchfork': 'b8f30e6f506e7a01',
  vpvr: '560bc93d1087b0ec',
  svp: '530cd71a4ada5994',
  'vwap-auto-anchored': '26a490fb922021ff',
  'auto-key-levels': 'b3a8c51f285782e7',
  'quorrel-adx-breakout': 'b84969f38abda3f0',
  'quorrel-knoxville': '7cacaf119975efcc',
  'quorrel-reversal': '43ca25ec18c47d55',
  'quorrel-intraday-pivots': 'c20a9b909cdccaea',
  'quorrel-missed-pivots': '916d74cee303a8d0',
  'quorrel-ziv-ghost': '31f0238cc9a39a5c',
  'auto-trendlines': '28bbd46de903d947',
  'trading-sessions': '6b4a4f33e0f17913',
  'moon-phases': '7ef4c9ae1717d1c0',
  'mtp-charts': '16f727c676276f50',
  'tech-ratings': 'b908cce90cb0b5a0',
  'cdl-abandoned-baby-bearish': '5aa82d653a9bad44',
  'cdl-abandoned-baby-bullish': '5aa82d653a9bad44',
  'cdl-dark-cloud-cover': '70f770a29e1d3953',
  'cdl-doji': 'ed24d53501b002bc',
  'cdl-doji-star-bearish': '5aa82d653a9bad44',
  'cdl-doji-star-bullish': '5aa82d653a9bad44',
  'cdl-downside-tasuki-gap': '5aa82d653a9bad44',
  'cdl-dragonfly-doji': 'a1828bb5880f620d',
  'cdl-engulfing-bearish': '17088116c6a0ab44',
  'cdl-engulfing-bullish': '27ccb340467bf97b',
  'cdl-evening-doji-star': '5aa82d653a9bad44',
  'cdl-evening-star': '5aa82d653a9bad44',
  'cdl-falling-three-methods': '5aa82d653a9bad44',
  'cdl-falling-window': '5aa82d653a9bad44',
  'cdl-gravestone-doji': '31ad5185e640a868',
  'cdl-hammer': 'a0e4f72922d65f0b',
  'cdl-hanging-man': '8d184568ba422f7b',
  'cdl-harami-bearish': '5117e43924e94551',
  'cdl-harami-bullish': '641160dd8d45c31e',
  'cdl-harami-cross-bearish': 'fc088bcd4add16b1',
  'cdl-harami-cross-bullish': '8ab2dd17ae9e6461',
  'cdl-inverted-hammer': 'b929eed36c279153',
  'cdl-kicking-bearish': '5aa82d653a9bad44',
  'cdl-kicking-bullish': '5aa82d653a9bad44',
  'cdl-long-lower-shadow': '88326b653a059b2d',
  'cdl-long-upper-shadow': '4842784dffe62550',
  'cdl-marubozu-black': '639344759b678340',
  'cdl-marubozu-white': '6a8f371dfdc4ec61',
  'cdl-morning-doji-star': '5aa82d653a9bad44',
  'cdl-morning-star': '5aa82d653a9bad44',
  'cdl-on-neck': '5aa82d653a9bad44',
  'cdl-piercing': 'e5c9b7a5a6a6db08',
  'cdl-rising-three-methods': '4443a18d3a7b323c',
  'cdl-rising-window': '5aa82d653a9bad44',
  'cdl-shooting-star': 'a6c03ce382e7322d',
  'cdl-spinning-top-black': '6938a5d54f25f32e',
  'cdl-spinning-top-white': '0264810d9ce2a0f0',
  'cdl-three-black-crows': '5aa82d653a9bad44',
  'cdl-three-white-soldiers': '5aa82d653a9bad44',
  'cdl-tri-star-bearish': '5aa82d653a9bad44',
  'cdl-tri-star-bullish': '5aa82d653a9bad44',
  'cdl-tweezer-bottom': 'fbbddc685eaf0c52',
  'cdl-tweezer-top': 'e0e09fdba6e16c82',
  'cdl-upside-tasuki-gap': '5aa82d653a9bad44',
  'cdl-all': 'd394cf8a5b5f29a0',
  fractals: '7d9bc3e4c34c5720',
  performance: '7fafe275b8e68c0f',
  'zyl-squeeze-momentum': '3d04e4e10d4fe36b',
  'zyl-wavetrend': 'fb80a93f86dfb550',
  'morrith-chandelier-exit': '6983922ebcd466af',
  'dellquist-ut-bot': 'fcb3d7d5c2542d4a',
}

describe('exact outputs', () => {
  it('every definition gives the outputs it always gave', () => {
    const QZ = testNamespace()
    const got: Record<string, string> = {}
    for (const def of QZ.INDICATORS!) {
      // Defaults, then every option of each select and every source of each source input.
      const variants: Record<string, unknown>[] = [{}]
      for (const input of def.inputs) {
        if (input.type === 'select') for (const o of input.options ?? []) variants.push({ [input.id]: o })
        if (input.type === 'source') for (const s of SOURCES) variants.push({ [input.id]: s })
      }
      const outputs: unknown[] = []
      for (const [bars, view] of FIXTURES) {
        for (const inputs of variants) {
          const inst = QZ.indicatorDefault!(def)
          Object.assign(inst.inputs, inputs)
          outputs.push(QZ.calcIndicator!(inst, bars, view))
        }
      }
      got[def.id] = digestOf(outputs)
    }
    expect(got).toEqual(DEFINITIONS)
  })

  it('every series function gives the outputs it always gave', () => {
    expect(seriesDigests()).toEqual(SERIES)
  })
})

/** A noisy walk with gaps (NaN), repeated values and an infinity. */
function noisy(n: number, seed: number): Float64Array {
  let s = seed >>> 0
  const rand = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 4294967296
  }
  const out = new Float64Array(n)
  let p = 100
  for (let i = 0; i < n; i++) {
    p += (rand() - 0.5) * 2
    const r = rand()
    if (r < 0.01) out[i] = NaN
    else if (r < 0.08 && i > 0) out[i] = out[i - 1]!
    else out[i] = Math.round(p * 100) / 100
  }
  out[Math.floor(n / 3)] = Infinity
  return out
}

function seriesDigests(): Record<string, string> {
  const a = noisy(700, 3)
  const b = noisy(700, 9)
  const v = noisy(700, 17).map(Math.abs)
  // Bar fields with gaps: high above low, the close between.
  const x = { h: a.map((y, i) => Math.max(y, b[i]!) + 0.5), l: a.map((y, i) => Math.min(y, b[i]!) - 0.5), c: a }
  const lens = [1, 2, 3, 5, 9, 14, 20, 33, 64]
  const calls: Record<string, (n: number) => unknown> = {
    sma: (n) => TA.sma(a, n),
    sum: (n) => TA.sum(a, n),
    ema: (n) => TA.ema(a, n),
    rma: (n) => TA.rma(a, n),
    emaAlpha: (n) => TA.emaAlpha(a, n, 0.3),
    wma: (n) => TA.wma(a, n),
    vwma: (n) => TA.vwma(a, v, n),
    hma: (n) => TA.hma(a, n),
    dema: (n) => TA.dema(a, n),
    tema: (n) => TA.tema(a, n),
    alma: (n) => TA.alma(a, n, 0.85, 6),
    hamming: (n) => TA.hamming(a, n),
    kama: (n) => TA.kama(a, n, 2, 30),
    linreg: (n) => [TA.linreg(a, n), TA.linreg(a, n, 2)],
    linregStderr: (n) => TA.linregStderr(a, n),
    stdev: (n) => TA.stdev(a, n),
    dev: (n) => TA.dev(a, n),
    correlation: (n) => TA.correlation(a, b, n),
    percentrank: (n) => TA.percentrank(a, n),
    percentileNearestRank: (n) => [TA.percentileNearestRank(a, n, 50), TA.percentileNearestRank(a, n, 90)],
    highest: (n) => TA.highest(a, n),
    lowest: (n) => TA.lowest(a, n),
    highestbars: (n) => TA.highestbars(a, n),
    lowestbars: (n) => TA.lowestbars(a, n),
    shift: (n) => TA.shift(a, n),
    change: (n) => TA.change(a, n),
    roc: (n) => TA.roc(a, n),
    rsi: (n) => TA.rsi(a, n),
    stoch: (n) => TA.stoch(x.c, x.h, x.l, n),
    cci: (n) => TA.cci(a, n),
    mfi: (n) => TA.mfi(a, v, n),
    tsi: (n) => TA.tsi(a, n, 2 * n),
    rci: (n) => TA.rci(a, n),
    atr: (n) => TA.atr(x, n),
    pivots: (n) => [TA.pivothigh(a, n, 2), TA.pivotlow(a, 2, n)],
    ma: (n) => TA.MA_TYPES.map((t) => TA.ma(t, a, n, v)),
    rolling: (n) => TA.rolling(a, n, (w) => w[0]! - w[w.length - 1]!),
    zigzag: (n) => TA.zigzag(x, 0.5, n),
  }
  // Gaps only at the start (as after another calculation's warm-up), with a −0 and equal values.
  const tailed = noisy(700, 21).map((y, i) => (i < 13 ? NaN : i === 40 ? -0 : y - y === 0 ? y : 100))
  const onTail: Record<string, (n: number) => unknown> = {
    sma: (n) => TA.sma(tailed, n),
    sum: (n) => TA.sum(tailed, n),
    ema: (n) => TA.ema(tailed, n),
    rma: (n) => TA.rma(tailed, n),
    roc: (n) => [TA.roc(tailed, n), TA.roc(tailed, -n), TA.roc(tailed, n + 0.5)],
    change: (n) => [TA.change(tailed, n), TA.change(tailed, -n), TA.change(tailed, 701)],
    shift: (n) => [TA.shift(tailed, n), TA.shift(tailed, -n), TA.shift(tailed, n + 0.5)],
  }
  for (const [name, f] of Object.entries(onTail)) calls[name + ' on a finite tail'] = f
  const once: Record<string, () => unknown> = {
    cum: () => TA.cum(a),
    fixnan: () => TA.fixnan(a),
    swma: () => TA.swma(a),
    tr: () => [TA.tr(x), TA.tr(x, false)],
  }
  const out: Record<string, string> = {}
  for (const [name, f] of Object.entries(calls)) out[name] = digestOf(lens.map(f))
  for (const [name, f] of Object.entries(once)) out[name] = digestOf([f()])
  return out
}

const SERIES: Record<string, string> = {
  sma: 'af6fdc13a88a4e62',
  sum: 'a515989c0a873dc0',
  ema: '1508409069fd26fa',
  rma: '8ef1d5e65dbe0b9b',
  emaAlpha: 'd3681466bf3aafd8',
  wma: 'e923ae7e575decef',
  vwma: '8961aa74bc38feba',
  hma: '118172f7ee29266a',
  dema: 'b71c200a7f45a322',
  tema: '3cfbdd35d2d560b5',
  alma: '520e1046ad62a22a',
  hamming: '6e11c01e8cbbb0d1',
  kama: '559b082c37d47a8b',
  linreg: '745799151241081e',
  linregStderr: 'b53bcd8d007e0583',
  stdev: '3d9ad47ab13a7ab8',
  dev: '0350781aee43aca6',
  correlation: '78d894e98f5454e2',
  percentrank: '996f3891d507ed2f',
  percentileNearestRank: '268da1ae3ad617d4',
  highest: '7fd19cbb8a0ba89c',
  lowest: '7ac3ed6ae5172ee1',
  highestbars: 'e9b58cd9d3fab2f4',
  lowestbars: '35e90cd9b7107dc2',
  shift: '8a4665afb599b66e',
  change: '785010dd41506292',
  roc: '1b2d5353a6a2d9b9',
  rsi: '81129a432cbfee89',
  stoch: 'e7a623a5ae9cbd24',
  cci: '0e9734e47d5b5286',
  mfi: 'a387bccd49907a89',
  tsi: '95897b5010ee8b0b',
  rci: 'b79ac8a167df9d46',
  atr: '58d4d3d6bc61a0b5',
  pivots: 'd590aaa05a5dfcb5',
  ma: '2d5d676e2f449a4b',
  rolling: '691d514329d6cb77',
  zigzag: '40317f24de31bbf1',
  cum: '9f0df00029f0e7a6',
  fixnan: '5a94bc7b8540bc49',
  swma: '88ae9e935b1e825f',
  tr: 'd82c06a53debfe34',
  'change on a finite tail': 'ca1974d1c527b6af',
  'ema on a finite tail': 'bda06e7770a4f797',
  'rma on a finite tail': 'f623be00eff709d9',
  'roc on a finite tail': 'e6d880f3a56a79ea',
  'shift on a finite tail': 'eb155050d2c1a02e',
  'sma on a finite tail': 'd576f4f7282d4076',
  'sum on a finite tail': '133153ae0f985e2f',
}
