import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { accountKey, initialLiveAccountsState, liveAccountsReducer, type LiveAccountsState } from '../account'
import { LOGIN, PATH, SERVER, fakeLiveAccounts, session } from '../account/fixtures'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { DAY, NOW, deal, history, order } from './fixtures'
import type { TradeHistory } from './history'
import type { HistoryLoadState } from './historyState'
import { JournalPage, type JournalTab } from './JournalPage'
import { DEFAULT_JOURNAL_RANGE, type JournalRange } from './range'
import { unsavedComments } from './unsavedComments'

const rowRenders = vi.hoisted(() => ({ n: 0 }))
// Every trade row formats its times once per render, so the formatter counts row renders.
vi.mock('./components', async (importOriginal) => {
  const m = await importOriginal<typeof import('./components')>()
  return {
    ...m,
    useTradeTime: () => {
      rowRenders.n++
      return m.useTradeTime()
    },
  }
})

const KEY = accountKey(PATH, LOGIN, SERVER)
const HOUR = 3_600_000

function liveState(env: 'Demo' | 'Real' = 'Demo'): LiveAccountsState {
  return liveAccountsReducer(initialLiveAccountsState(), { type: 'connected', session: session({ env }), activate: true })
}

/** A buy that won 10 three days ago (stop 1.09: reward 1), a sell that lost 5 an hour ago (reward −0.5), an old close without entry. */
function tradesHistory(over: Partial<TradeHistory> = {}, lossProfit = -5): TradeHistory {
  return history(
    [
      deal(900, NOW - 40 * DAY, { type: 1, entry: 1, positionId: 90, profit: 3, price: 1.2 }),
      deal(1, NOW - 3 * DAY, { positionId: 10 }),
      deal(2, NOW - 3 * DAY + HOUR, { positionId: 10, type: 1, entry: 1, price: 1.11, profit: 10 }),
      deal(3, NOW - 2 * HOUR, { positionId: 20, type: 1 }),
      deal(4, NOW - HOUR, { positionId: 20, type: 0, entry: 1, price: 1.105, profit: lossProfit }),
    ],
    {
      account: { terminalPath: PATH, login: LOGIN, server: SERVER },
      orders: [order(1, NOW - 3 * DAY, { sl: 1.09 }), order(3, NOW - 2 * HOUR, { sl: 1.11, type: 1 })],
      ...over,
    },
  )
}

const loaded = (h: TradeHistory): HistoryLoadState => ({ status: 'ready', key: KEY, epoch: 0, request: 1, token: 0, recentOnly: false, history: h })

interface Shown {
  state?: LiveAccountsState
  load?: HistoryLoadState
  tab?: JournalTab
  range?: JournalRange
}

function page(initial: Shown = {}) {
  const onRange = vi.fn()
  const onNavigate = vi.fn()
  const reload = vi.fn()
  let props: Required<Shown> = { state: liveState(), load: loaded(tradesHistory()), tab: 'journal', range: DEFAULT_JOURNAL_RANGE, ...initial }
  const ui = () => (
    <LocaleContext.Provider value={makeLocale('en')}>
      <JournalPage
        titleId="t"
        live={fakeLiveAccounts(props.state)}
        history={{ state: props.load, reload }}
        tab={props.tab}
        range={props.range}
        onTab={() => {}}
        onRange={onRange}
        onNavigate={onNavigate}
      />
    </LocaleContext.Provider>
  )
  const view = render(ui())
  const update = (next: Shown) => {
    props = { ...props, ...next }
    view.rerender(ui())
  }
  return { onRange, onNavigate, reload, update }
}

const rows = () => screen.queryAllByRole('listitem').filter((li) => li.classList.contains('kvd-j-trade-row'))
const row = (n: string) => rows().find((r) => r.textContent!.startsWith(n))!
const drawer = () => screen.queryByRole('complementary', { name: 'Trade details' })
const flush = () => act(() => new Promise((r) => setTimeout(r, 0)))

/** Answers journal reads with an empty entry and marks from `marks` (a rejection when it throws). */
function shellWithMarks(marks: () => string[]): FakeShell {
  return installFakeShell((cmd) => {
    if (cmd === 'list_trade_journal_marks') return { trades: marks() }
    if (cmd === 'read_trade_journal') return { comment: '', images: [] }
    return null
  })
}

describe('live Journal page', () => {
  let shell: FakeShell | null = null
  beforeEach(() => {
    rowRenders.n = 0
  })
  afterEach(() => {
    cleanup()
    shell?.uninstall()
    shell = null
    unsavedComments.clear()
  })

  it('lists the range’s trades newest first, with the has-note look, "-" for a loser’s reward in its row and its reward in the drawer', async () => {
    shell = shellWithMarks(() => ['d2'])
    page()
    await flush()
    expect(rows().map((r) => r.textContent!.slice(0, 2))).toEqual(['#3', '#2'])
    expect(screen.getByText('2 closed trades in range · Last 30 days')).toBeTruthy()
    expect(row('#2').querySelector('[data-col="details"]')!.classList.contains('has-note')).toBe(true)
    expect(row('#3').querySelector('[data-col="details"]')!.classList.contains('has-note')).toBe(false)
    expect(row('#2').querySelector('[data-col="rr"]')!.textContent).toBe('Risk / Reward RR: 1.00')
    expect(row('#3').querySelector('[data-col="rr"]')!.textContent).toBe('Risk / Reward -')
    expect(row('#3').querySelector('[data-col="profit"]')!.className).toContain('kvd-t-down')

    fireEvent.click(within(row('#3')).getByRole('button'))
    expect(within(drawer()!).getByRole('heading', { level: 2 }).textContent).toBe('EURUSD · Sell')
    expect(drawer()!.textContent).toContain('RR -0.50')
    expect(drawer()!.textContent).toContain('−$5.00')
    expect(drawer()!.textContent).toContain('Trade #3')
    expect(within(row('#3')).getByRole('button').getAttribute('aria-pressed')).toBe('true')
    expect(shell.calls.filter((c) => c.cmd === 'read_trade_journal').map((c) => c.args)).toEqual([{ login: LOGIN, server: SERVER, trade: 'd4' }])

    // Another row switches the drawer; the same row again closes it.
    fireEvent.pointerDown(within(row('#2')).getByRole('button'), { button: 0 })
    fireEvent.click(within(row('#2')).getByRole('button'))
    expect(within(drawer()!).getByRole('heading', { level: 2 }).textContent).toBe('EURUSD · Buy')
    expect(drawer()!.textContent).toContain('RR 1.00')
    fireEvent.click(within(row('#2')).getByRole('button'))
    expect(drawer()).toBeNull()
  })

  it('asks for the marks again on each new read and after a stored change, keeping only the newest answer', async () => {
    const held: { args: Record<string, unknown>; answer: (v: unknown) => void; fail: (e: unknown) => void }[] = []
    shell = installFakeShell((cmd, args) => {
      if (cmd === 'list_trade_journal_marks') return new Promise((answer, fail) => held.push({ args, answer, fail }))
      if (cmd === 'read_trade_journal') return { comment: 'old', images: [] }
      return null
    })
    const p = page()
    expect(held.map((h) => h.args)).toEqual([{ login: LOGIN, server: SERVER }])
    p.update({ load: loaded(tradesHistory({ readAt: NOW + 5000 })) })
    expect(held).toHaveLength(2)
    await act(async () => held[1]!.answer({ trades: ['d4'] }))
    await act(async () => held[0]!.answer({ trades: ['d2'] }))
    const noted = () => rows().filter((r) => r.querySelector('.has-note')).map((r) => r.textContent!.slice(0, 2))
    expect(noted()).toEqual(['#3'])

    // A saved comment is a stored change: the marks are asked again, without a new read.
    fireEvent.click(within(row('#2')).getByRole('button'))
    await flush()
    const box = screen.getByRole('textbox', { name: 'Comment on this trade' })
    box.innerHTML = 'new notes'
    fireEvent.input(box)
    fireEvent.click(screen.getByRole('button', { name: 'Save' }))
    await flush()
    expect(held).toHaveLength(3)
    await act(async () => held[2]!.answer({ trades: ['d4', 'd2'] }))
    expect(noted()).toEqual(['#3', '#2'])

    // A failed request shows no marks.
    p.update({ load: loaded(tradesHistory({ readAt: NOW + 10000 })) })
    await act(async () => held[3]!.fail('journal_read_failed'))
    expect(noted()).toEqual([])
  })

  it('draws a row again only when one of its inputs changes', async () => {
    shell = shellWithMarks(() => [])
    const p = page()
    await flush()
    const first = rowRenders.n
    expect(first).toBe(2)
    // A refresh that read the same deals again.
    p.update({ load: loaded(tradesHistory({ readAt: NOW + 5000 })) })
    await flush()
    expect(rowRenders.n).toBe(first)
    // One trade's result changed.
    p.update({ load: loaded(tradesHistory({ readAt: NOW + 10000 }, -6)) })
    expect(rowRenders.n).toBe(first + 1)
    expect(row('#3').textContent).toContain('−$6.00')
  })

  it.each<[string, () => Shown, string[]]>([
    ['no terminal', () => ({ state: initialLiveAccountsState() }), ['No MT5 terminal connected', 'Connect a terminal']],
    [
      'terminals but no active account',
      () => ({ state: { ...liveState(), activeKey: null } }),
      ['No active account', 'None of the connected terminals has an active account right now. Choose one on the Account page.', 'Choose an account'],
    ],
    ['waiting for a restore', () => ({ state: initialLiveAccountsState(true) }), ['Connecting to the terminal…', 'Loading journal…']],
    ['loading', () => ({ load: { status: 'idle' } }), ['Loading journal…', 'Range not applied']],
    [
      'a recent-only history counts as loading',
      () => ({ load: { ...loaded(tradesHistory()), recentOnly: true } as HistoryLoadState }),
      ['Loading journal…'],
    ],
    [
      'a history of another account',
      () => ({ load: loaded(tradesHistory({ account: { terminalPath: PATH, login: 1, server: SERVER } })) }),
      ['History unavailable', "The history that was read belongs to another account, so it isn't shown. Make the account active again on the Account page."],
    ],
  ])('%s', (_name, shown, texts) => {
    page(shown())
    for (const text of texts) expect(screen.getAllByText(text).length).toBeGreaterThan(0)
    expect(rows()).toEqual([])
  })

  it('offers the account page from the empty states and a retry after a failed read', () => {
    const p = page({ state: initialLiveAccountsState() })
    fireEvent.click(screen.getByRole('button', { name: 'Connect a terminal' }))
    expect(p.onNavigate).toHaveBeenCalledWith('account')
    cleanup()
    const failed = page({ load: { status: 'error', key: KEY, epoch: 0, request: 1, token: 0, recentOnly: false, code: 'terminal_not_running', last: null } })
    expect(screen.getByText(/^The deal history couldn't be read\. This is not the same as having no trades\. \S/)).toBeTruthy()
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }))
    expect(failed.reload).toHaveBeenCalledTimes(1)
  })

  it('shows a Real account the note that orders sent from here trade its money', () => {
    page({ state: liveState('Real') })
    const note = document.querySelector('.kvd-real-note')!
    expect(note.textContent).toContain('#5120341 · KestrelMarkets-Demo trades real money. Orders you send from Kestrelvane are executed on this account')
    expect(note.textContent).not.toMatch(/no orders can be sent/i)
  })

  it('shows an empty range with its reset, and an invalid custom range with its error on the named field only', () => {
    const p = page({ range: { ...DEFAULT_JOURNAL_RANGE, range: '1D' }, load: loaded(tradesHistory({ readAt: NOW + 2 * DAY })) })
    expect(screen.getByText('No closed trades in this range')).toBeTruthy()
    fireEvent.click(within(screen.getByRole('region', { name: 'Trade History' })).getByRole('button', { name: 'Reset filters' }))
    expect(p.onRange).toHaveBeenLastCalledWith({ type: 'reset' })

    // Choosing Custom anchors on the history's read time.
    fireEvent.click(screen.getByRole('radio', { name: 'Custom' }))
    expect(p.onRange).toHaveBeenLastCalledWith({ type: 'range', range: 'Custom', anchor: NOW + 2 * DAY })

    p.update({ range: { range: 'Custom', customStart: '', customEnd: '2026-10-20' } })
    expect(screen.getByText('Date range not applied')).toBeTruthy()
    expect(screen.getByRole('alert').textContent).toBe('Choose a start date.')
    expect(screen.getByLabelText('Start date').getAttribute('aria-invalid')).toBe('true')
    expect(screen.getByLabelText('End date').getAttribute('aria-invalid')).toBeNull()
    expect(screen.getByText('Range not applied')).toBeTruthy()
    expect(rows()).toEqual([])
  })

  it('closes the drawer when a range change drops its trade', async () => {
    shell = shellWithMarks(() => [])
    const p = page()
    fireEvent.click(within(row('#2')).getByRole('button'))
    expect(drawer()).not.toBeNull()
    fireEvent.click(screen.getByRole('radio', { name: '1D' }))
    p.update({ range: { ...DEFAULT_JOURNAL_RANGE, range: '1D' } })
    expect(drawer()).toBeNull()
    p.update({ range: DEFAULT_JOURNAL_RANGE })
    expect(drawer()).toBeNull()
    await flush()
  })

  it('tells an account without closed trades from an empty range on the Analytics tab', () => {
    page({ tab: 'analytics', load: loaded(tradesHistory({ deals: [], fromMs: Date.UTC(2025, 0, 2) })) })
    expect(screen.getByText('Nothing to analyse')).toBeTruthy()
    expect(screen.getByText('MT5 has no closed trades for this account since Jan 2, 2025.')).toBeTruthy()
    cleanup()
    page({ tab: 'analytics', range: { ...DEFAULT_JOURNAL_RANGE, range: '1D' }, load: loaded(tradesHistory({ readAt: NOW + 2 * DAY })) })
    expect(screen.getByRole('region', { name: 'Balance from deal history' })).toBeTruthy()
    expect(screen.getByText('No closed trades in this range, so there are no trade markers or candles. Trades outside the range are not counted.')).toBeTruthy()
    expect(screen.queryByText('Total P/L')).toBeNull()
  })

  it('heads the Analytics tab with the deal report of the range', () => {
    page({ tab: 'analytics' })
    // Two entries with no costs and two closes: +10 and −5.
    const figures = document.querySelector('.kvd-j-headlines')!.textContent!
    expect(figures).toContain('+$5.00')
    expect(figures).toContain('2 closed trades')
    expect(figures).toContain('50.0%')
    expect(figures).toContain('1 win · 1 loss')
    expect(figures).toContain('2.00')
    expect(screen.getByRole('region', { name: 'Balance from deal history' }).querySelector('.kvd-box-count')!.textContent).toBe('Count: 2')
    expect(screen.getAllByRole('button', { name: /^Trade #\d, EURUSD/ })).toHaveLength(2)
  })
})
