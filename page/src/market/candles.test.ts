import { buildCacheDocument, candleDigest, mergeCandles } from './candles'
import { HOUR, T0, asRead, cacheKeyFor, candleSeries } from './fixtures'
import { backfillVolumes, linkCachedHistory } from './history'
import { CACHE_MAX_CANDLES, type PageCandle } from './records'
import { parseCacheReply } from './replies'

const at = (t: number, c = 1.1, v: number | null = 1): PageCandle => ({ t, o: c, h: c, l: c, c, tickVolume: v, realVolume: v })
const times = (list: readonly PageCandle[]) => list.map((k) => k.t)

describe('mergeCandles', () => {
  const held = [at(1), at(2), at(3), at(4), at(5)]
  it.each([
    ['nothing incoming keeps the held list', [], false, [1, 2, 3, 4, 5]],
    ['a middle range replaced, newer ones kept', [at(2, 9), at(3, 9)], false, [1, 2, 3, 4, 5]],
    ['newer held candles dropped', [at(2, 9), at(3, 9)], true, [1, 2, 3]],
    ['a gap inside the range removes held candles', [at(2, 9), at(4, 9)], false, [1, 2, 4, 5]],
    ['older candles in front', [at(-1), at(0)], false, [-1, 0, 1, 2, 3, 4, 5]],
    ['a newer candle after', [at(6)], false, [1, 2, 3, 4, 5, 6]],
  ] as const)('%s', (_name, incoming, dropNewer, expected) => {
    const out = mergeCandles(held, incoming, dropNewer)
    expect(times(out)).toEqual(expected)
    for (const k of incoming) expect(out.find((x) => x.t === k.t)).toBe(k)
  })

  it('gives back the held list itself when the incoming candles change nothing', () => {
    expect(mergeCandles(held, [at(3), at(4), at(5)], true)).toBe(held)
    expect(mergeCandles(held, [{ ...held[1]! }], false)).toBe(held)
    expect(mergeCandles(held, [at(3), at(4)], true)).not.toBe(held)
    expect(mergeCandles(held, [at(3, 1.2)], false)).not.toBe(held)
  })
})

/** The digest computed the plain way: build the whole text, then hash it. */
function plainDigest(candles: readonly PageCandle[]): string {
  if (candles.length === 0) return ''
  const n = (v: number | null) => (v === null ? 'n' : String(v))
  const text = candles.map((k) => [k.t, k.o, k.h, k.l, k.c, n(k.tickVolume), n(k.realVolume)].join(',') + ';').join('')
  let h = 2166136261n
  for (let i = 0; i < text.length; i++) h = ((h ^ BigInt(text.charCodeAt(i))) * 16777619n) % 2n ** 32n
  return `${candles.length}|${candles[0]!.t}|${candles[candles.length - 1]!.t}|${h.toString(16)}`
}

describe('candleDigest', () => {
  it.each([
    ['none', []],
    ['one candle', [at(1798358400000, 1.06631, 3087)]],
    ['missing volumes, negative and tiny prices', [{ t: 5, o: -1.5, h: 1e-7, l: -2, c: 0.1 + 0.2, tickVolume: null, realVolume: 0 }]],
    ['whole and huge numbers', [{ t: 9007199254740991, o: -0, h: 1e21, l: -120, c: 2 ** 53 + 2, tickVolume: 10.5, realVolume: 1e-9 }]],
    ['the same prices many times', candleSeries(3000).map((k, i) => ({ ...k, o: 1.1 + (i % 3) * 1e-5 }))],
    ['a series', candleSeries(500)],
    ['a series without volumes', candleSeries(50, T0, HOUR, false)],
  ])('matches the plain computation for %s', (_name, candles) => {
    expect(candleDigest(candles)).toBe(plainDigest(candles))
  })

  it('changes with any field, empty for no candles', () => {
    const base = candleSeries(20)
    const d = candleDigest(base)
    expect(d.split('|').slice(0, 3)).toEqual(['20', String(base[0]!.t), String(base[19]!.t)])
    for (const change of [{ c: base[7]!.c + 1e-5 }, { tickVolume: null }, { realVolume: 1 }, { h: base[7]!.h + 1 }]) {
      expect(candleDigest(base.map((k, i) => (i === 7 ? { ...k, ...change } : k)))).not.toBe(d)
    }
    expect(candleDigest([])).toBe('')
  })
})

describe('buildCacheDocument', () => {
  const key = cacheKeyFor('EURUSD', 'H1')
  it('writes rows of seven with null volumes and the identity, and reads back the same candles', () => {
    const candles = [at(T0, 1.1, null), at(T0 + HOUR, 1.2, 7)]
    const doc = buildCacheDocument(key, candles, 5, T0 + 5)
    expect(doc).toEqual({
      schemaVersion: 2,
      terminalIdentity: 'c:\\mt5\\terminal64.exe',
      server: 'KestrelMarkets-Demo',
      login: 5120341,
      symbol: 'EURUSD',
      timeframe: 'H1',
      source: 'MT5 session read-only',
      symbolDigits: 5,
      oldestClosedTimeMsc: T0,
      newestClosedTimeMsc: T0 + HOUR,
      lastSyncTimeMsc: T0 + 5,
      closedCandles: [
        [T0, 1.1, 1.1, 1.1, 1.1, null, null],
        [T0 + HOUR, 1.2, 1.2, 1.2, 1.2, 7, 7],
      ],
    })
    expect(parseCacheReply({ status: 'hit', cache: JSON.parse(JSON.stringify(doc)) }, key)?.candles).toEqual(candles.map(asRead))
  })

  it('keeps only the newest 200,000 candles', () => {
    const candles = candleSeries(CACHE_MAX_CANDLES + 3)
    const doc = buildCacheDocument(key, candles, 5, T0)
    expect(doc.closedCandles).toHaveLength(CACHE_MAX_CANDLES)
    expect([doc.oldestClosedTimeMsc, doc.newestClosedTimeMsc]).toEqual([candles[3]!.t, candles[candles.length - 1]!.t])
  })
})

/** A terminal's older pages over one series; records each cursor asked for. */
function pages(series: readonly PageCandle[], limit = 5000) {
  const asked: number[] = []
  const read = async (before: number) => {
    asked.push(before)
    const end = series.filter((k) => k.t < before)
    return end.slice(Math.max(0, end.length - limit))
  }
  return { asked, read }
}

describe('linkCachedHistory', () => {
  const all = candleSeries(1000)

  it('joins a 3-candle cache at once when the fresh page reaches its first candle', async () => {
    const cached = all.slice(900, 903).map((k) => ({ ...k, c: k.c, tickVolume: null }))
    const fresh = all.slice(900)
    const p = pages(all)
    const r = await linkCachedHistory(cached, fresh, p.read)
    expect(r.linked).toBe(true)
    expect(r.candles).toEqual(fresh)
    expect(p.asked).toEqual([])
  })

  it('reads older pages until the third-last cached candle, then keeps older cache and drops cache newer than the fresh', async () => {
    // With the extra newest candle, the third-last cached candle is the one at index 700.
    const cached = all.slice(0, 702)
    const fresh = all.slice(900)
    const p = pages(all, 100)
    const r = await linkCachedHistory(cached.concat([at(all[999]!.t + HOUR)]), fresh, p.read)
    expect(r.linked).toBe(true)
    expect(p.asked).toEqual([all[900]!.t, all[800]!.t])
    expect(times(r.candles)).toEqual(times(all))
  })

  it('gives up unlinked after 5 pages that never reach the cache, with the fresh candles so far', async () => {
    const cached = all.slice(0, 10)
    const p = pages(all, 20)
    const r = await linkCachedHistory(cached, all.slice(900), p.read)
    expect(r.linked).toBe(false)
    expect(p.asked).toHaveLength(5)
    expect(times(r.candles)).toEqual(times(all.slice(800)))
  })

  it('gives up unlinked at an empty page; either list empty is the other, linked', async () => {
    const r = await linkCachedHistory(all.slice(0, 10), all.slice(900), async () => [])
    expect([r.linked, r.candles.length]).toEqual([false, 100])
    expect(await linkCachedHistory([], all, async () => [])).toEqual({ candles: all, linked: true })
    expect(await linkCachedHistory(all, [], async () => [])).toEqual({ candles: all, linked: true })
  })
})

describe('backfillVolumes', () => {
  const terminal = candleSeries(60)
  // A cache of version 1: the same candles without volumes.
  const bare = terminal.map((k) => ({ ...k, tickVolume: null, realVolume: null }))

  it('reads the terminal over candles without volume, newest first, and ends at cursor 0', async () => {
    const p = pages(terminal, 25)
    const r = await backfillVolumes(bare, Infinity, p.read)
    expect(r.cursor).toBe(0)
    expect(r.candles).toEqual(terminal)
    expect(p.asked).toEqual([terminal[59]!.t + 1, terminal[34]!.t + 1, terminal[9]!.t + 1])
  })

  it('stops after 5 pages with the cursor where candles without volume remain', async () => {
    const p = pages(terminal, 2)
    const r = await backfillVolumes(bare, Infinity, p.read)
    expect(p.asked).toHaveLength(5)
    expect(r.cursor).toBe(terminal[50]!.t)
    const next = await backfillVolumes(r.candles, r.cursor, p.read)
    expect(p.asked[5]).toBe(terminal[49]!.t + 1)
    expect(next.cursor).toBe(terminal[40]!.t)
  })

  it('ends at an empty page, and does nothing when every candle has volume', async () => {
    expect(await backfillVolumes(bare, Infinity, async () => [])).toEqual({ candles: bare, cursor: 0 })
    const p = pages(terminal)
    expect(await backfillVolumes(terminal, Infinity, p.read)).toEqual({ candles: terminal, cursor: 0 })
    expect(p.asked).toEqual([])
  })
})
