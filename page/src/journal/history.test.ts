import { DAY, IDENTITY, NOW, SESSION, answerFor, deal, fakeTerminal, order, rawDeal } from './fixtures'
import { historyWindows, readTradeHistory, type HistorySession, type Schedule, type SnapshotCall, type SnapshotHistoryRequest } from './history'

const S = Math.floor(NOW / 1000)
const END = S + 86_400
const WINDOW = 2_592_000
const direct: Schedule = (task) => task()

const read = (call: SnapshotCall, options: { recentOnly?: boolean; getSession?: () => HistorySession | null; schedule?: Schedule } = {}) =>
  readTradeHistory(options.getSession ?? (() => SESSION), { now: NOW, recentOnly: options.recentOnly ?? false, call, schedule: options.schedule ?? direct })

const codeOf = (p: Promise<unknown>) => p.then(
  () => 'resolved',
  (e: unknown) => (e instanceof Error ? e.message : String(e)),
)

describe('readTradeHistory windows and pages', () => {
  it('reads the recent window in pages of 500 through the schedule, and sorts what it kept', async () => {
    const deals = Array.from({ length: 1200 }, (_, i) => deal(5000 - i, NOW - 3_600_000 + (i % 7) * 1000))
    const terminal = fakeTerminal(deals, [order(9, NOW - 5000), order(8, NOW - 5000)])
    let inside = false
    const schedule: Schedule = async (task) => {
      inside = true
      try {
        return await task()
      } finally {
        inside = false
      }
    }
    const call: SnapshotCall = (r) => {
      expect(inside).toBe(true)
      return terminal.call(r)
    }
    const h = await read(call, { recentOnly: true, schedule })
    expect(terminal.requests.map((r) => [r.fromTimeSec, r.toTimeSec, r.offset, r.limit, r.scope])).toEqual([
      [S - 86_400, END, 0, 500, 'history'],
      [S - 86_400, END, 500, 500, 'history'],
      [S - 86_400, END, 1000, 500, 'history'],
    ])
    expect(terminal.requests[0]!.context).toBe(SESSION.accountContext)
    expect(h.deals).toHaveLength(1200)
    expect(h.deals.every((d, i) => i === 0 || h.deals[i - 1]!.time < d.time || (h.deals[i - 1]!.time === d.time && h.deals[i - 1]!.ticket < d.ticket))).toBe(true)
    expect(h.orders.map((o) => o.ticket)).toEqual([8, 9])
    expect(h).toMatchObject({ balance: 1000, readAt: NOW + 7, fromMs: (S - 86_400) * 1000, toMs: END * 1000, currency: 'USD' })
    expect(h.account).toEqual({ terminalPath: IDENTITY.terminalPath, login: IDENTITY.login, server: IDENTITY.server })
  })

  it('lays 130 windows of 30 days newest first without gaps', () => {
    const w = historyWindows(NOW, false)
    expect(w).toHaveLength(130)
    expect(w[0]).toEqual({ fromTimeSec: END - WINDOW, toTimeSec: END })
    expect(w.every((x, i) => x.toTimeSec - x.fromTimeSec === WINDOW && (i === 0 || x.toTimeSec === w[i - 1]!.fromTimeSec))).toBe(true)
    expect(w[129]!.fromTimeSec).toBe(END - 130 * WINDOW)
  })

  it.each<[string, number[], number]>([
    ['nothing at all', [], 12],
    ['only the newest window', [0], 13],
    ['a gap of 11 windows', [0, 12], 25],
    ['a deal every 12th window', [0, 12, 24, 36, 48, 60, 72, 84, 96, 108, 120], 130],
  ])('stops after 12 empty windows in a row: %s', async (_, held, windowsRead) => {
    const deals = held.map((i) => deal(100 + i, (END - i * WINDOW) * 1000 - DAY))
    const terminal = fakeTerminal(deals)
    const h = await read(terminal.call)
    expect(terminal.requests).toHaveLength(windowsRead)
    expect(h.deals.map((d) => d.ticket)).toEqual(held.map((i) => 100 + i).reverse())
    expect(h.fromMs).toBe((END - windowsRead * WINDOW) * 1000)
    expect(h.toMs).toBe(END * 1000)
  })

  it('keeps the last copy of a ticket read twice', async () => {
    // The terminal moved deal 7 between the first two windows while they were read.
    const call: SnapshotCall = (r) => {
      const a = answerFor(r, [])
      const i = (END - r.toTimeSec) / WINDOW
      if (i < 2) Object.assign(a.dealHistory as object, { items: [rawDeal(deal(7, NOW - DAY, { profit: i + 1 }))], total: 1 })
      return Promise.resolve(a)
    }
    const h = await read(call)
    expect(h.deals).toEqual([deal(7, NOW - DAY, { profit: 2 })])
  })

  it('fails with history_too_large before asking for offset 10,500', async () => {
    const terminal: SnapshotHistoryRequest[] = []
    const call: SnapshotCall = (r) => {
      terminal.push(r)
      const deals = Array.from({ length: 500 }, (_, i) => rawDeal(deal(r.offset + i + 1, NOW)))
      const a = answerFor(r, [])
      return Promise.resolve({ ...a, dealHistory: { ...(a.dealHistory as object), items: deals, total: 20_000, hasMore: true } })
    }
    expect(await codeOf(read(call))).toBe('history_too_large')
    expect(terminal.map((r) => r.offset).at(-1)).toBe(10_000)
    expect(terminal).toHaveLength(21)
  })
})

describe('readTradeHistory answer checks', () => {
  type Answer = Record<string, unknown>
  const deals = (a: Answer) => a.dealHistory as Answer & { items: Answer[] }
  const orders = (a: Answer) => a.orderHistory as Answer & { items: Answer[] }
  const withDeal = (change: (d: Answer) => void) => (a: Answer) => change(deals(a).items[0]!)

  it.each<[string, (a: Answer) => void, string]>([
    ['one deal too few for the total', (a) => void deals(a).items.pop(), 'history_invalid'],
    ['hasMore against offset + limit < total', (a) => void (deals(a).hasMore = true), 'history_invalid'],
    ['a wrong echo of the window', (a) => void (orders(a).toTimeSec = END + 1), 'history_invalid'],
    ['a deal with a 17th key', withDeal((d) => void (d.extra = 1)), 'history_invalid'],
    ['a deal without its reason', withDeal((d) => void delete d.reason), 'history_invalid'],
    ['an order with an empty symbol', (a) => void (orders(a).items[0]!.symbol = ''), 'history_invalid'],
    ['a deal entry of 4', withDeal((d) => void (d.entry = 4)), 'history_invalid'],
    ['a fractional deal time', withDeal((d) => void (d.time_msc = NOW + 0.5)), 'history_invalid'],
    ['a deal symbol of 129 characters', withDeal((d) => void (d.symbol = 'X'.repeat(129))), 'history_invalid'],
    ['a deal comment with a tab', withDeal((d) => void (d.comment = 'a\tb')), 'history_invalid'],
    ['a negative deal volume', withDeal((d) => void (d.volume = -0.01)), 'history_invalid'],
    ['another currency', (a) => void ((a.account as Answer).currency = 'EUR'), 'history_invalid'],
    ['a missing positions key', (a) => void delete a.positions, 'history_invalid'],
    ['tradingAllowed true', (a) => void (a.tradingAllowed = true), 'history_invalid'],
    ['a zero receipt time', (a) => void (a.receiptTimeMsc = 0), 'history_invalid'],
    ['another login in the context', (a) => void (a.context = { ...(a.context as Answer), login: 1 }), 'account_identity_mismatch'],
    ['another server in the context', (a) => void (a.context = { ...(a.context as Answer), server: 'Other' }), 'account_identity_mismatch'],
    ['another terminal in the context', (a) => void (a.context = { ...(a.context as Answer), terminalPath: 'c:\\mt5\\terminal64.exe' }), 'account_identity_mismatch'],
    ['a context without a server', (a) => void (a.context = { login: IDENTITY.login, terminalPath: IDENTITY.terminalPath }), 'resolved'],
    ['a deal with an empty symbol', withDeal((d) => void (d.symbol = '')), 'resolved'],
  ])('%s', async (_, tamper, code) => {
    const call: SnapshotCall = (r) => {
      const a = answerFor(r, [deal(1, NOW), deal(2, NOW + 1)], [order(3, NOW)])
      tamper(a)
      return Promise.resolve(a)
    }
    expect(await codeOf(read(call, { recentOnly: true }))).toBe(code)
  })
})

describe('readTradeHistory failures', () => {
  afterEach(() => vi.useRealTimers())

  it('retries a stale context three times, 400 ms apart, with the session current at each try', async () => {
    vi.useFakeTimers()
    let session = SESSION
    const contexts: unknown[] = []
    let stale = 3
    const call: SnapshotCall = (r) => {
      contexts.push(r.context)
      if (stale-- > 0) {
        session = { ...SESSION, accountContext: { ...IDENTITY, sessionId: 's-' + contexts.length } }
        return Promise.reject(new Error('account_context_stale'))
      }
      return Promise.resolve(answerFor(r, [deal(1, NOW)]))
    }
    const done = read(call, { recentOnly: true, getSession: () => session })
    await vi.advanceTimersByTimeAsync(399)
    expect(contexts).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(contexts).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(800)
    expect((await done).deals).toHaveLength(1)
    expect(contexts.map((c) => (c as { sessionId: string }).sessionId)).toEqual(['s-1', 's-1', 's-2', 's-3'])
  })

  it('gives up after the third retry', async () => {
    vi.useFakeTimers()
    let calls = 0
    const done = codeOf(read(() => (calls++, Promise.reject('account_context_stale')), { recentOnly: true }))
    await vi.advanceTimersByTimeAsync(2000)
    expect(await done).toBe('account_context_stale')
    expect(calls).toBe(4)
  })

  it.each<[string, unknown, string]>([
    ['a code string', 'terminal_disconnected', 'terminal_disconnected'],
    ['an error with a message', new Error('connector_timeout'), 'connector_timeout'],
    ['anything else', { nope: 1 }, 'connector_failed'],
  ])('ends at once on any other rejection: %s', async (_, rejection, code) => {
    let calls = 0
    expect(await codeOf(read(() => (calls++, Promise.reject(rejection))))).toBe(code)
    expect(calls).toBe(1)
  })

  it.each<[string, (calls: number) => HistorySession | null]>([
    ['no session at the start', () => null],
    ['the session gone before the next page', (calls) => (calls > 0 ? null : SESSION)],
    ['another login after the first page', (calls) => (calls > 0 ? { ...SESSION, identity: { ...IDENTITY, login: 7 } } : SESSION)],
    ['another currency after the first page', (calls) => (calls > 0 ? { ...SESSION, identity: { ...IDENTITY, currency: 'EUR' } } : SESSION)],
  ])('ends quietly with history_cancelled: %s', async (_, sessionAfter) => {
    const terminal = fakeTerminal([deal(1, NOW)])
    let calls = 0
    const call: SnapshotCall = (r) => (calls++, terminal.call(r))
    expect(await codeOf(read(call, { getSession: () => sessionAfter(calls) }))).toBe('history_cancelled')
    expect(calls).toBeLessThanOrEqual(1)
  })

  it('ends quietly when the account goes while a call runs, whatever the call answered', async () => {
    let session: HistorySession | null = SESSION
    const call: SnapshotCall = () => {
      session = null
      return Promise.reject('switch_in_progress')
    }
    expect(await codeOf(read(call, { getSession: () => session }))).toBe('history_cancelled')
  })
})
