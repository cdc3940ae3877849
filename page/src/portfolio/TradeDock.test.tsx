import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import type { ReactNode } from 'react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { DEFAULT_JOURNAL_RANGE } from '../journal'
import type { HistoryRow } from './historyRows'
import type { HistoryView } from './historyView'
import { QUOTE_TITLES } from './dockText'
import { STATUS_FADE_MS, STATUS_GONE_MS, TradeDock, type TradeDockProps } from './TradeDock'
import type { DockOrder, DockPosition, TradeData, TradeView } from './tradeView'
import { makeDigitsOf } from './WorkspaceDock'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

const READ_AT = Date.UTC(2026, 9, 20, 12)

const position = (ticket: number, over: Partial<DockPosition> = {}): DockPosition => ({
  key: 'p' + ticket,
  ticket,
  symbol: 'EURUSD',
  side: 'buy',
  volume: 0.1,
  openPrice: 1.1,
  currentPrice: 1.1012,
  currentPriceSource: 'official',
  profit: 12,
  profitSource: 'official',
  quoteStatus: 'unavailable',
  currentPriceChangedAt: READ_AT,
  profitChangedAt: READ_AT,
  sl: null,
  tp: 1.2,
  openedAt: READ_AT - 60_000,
  ...over,
})

const order: DockOrder = { key: 'o9', ticket: 9, symbol: 'GBPUSD', type: 2, volume: 0.2, price: 1.25, currentPrice: 1.26, sl: 1.24, tp: null, state: 1, setupAt: READ_AT }

const data = (positions: DockPosition[] = [position(7)], orders: DockOrder[] = [order]): TradeData => ({
  positions,
  orders,
  summary: { equity: 1000, freeMargin: 900, floating: 12, currency: 'USD' },
  readAt: READ_AT,
  renderedAt: READ_AT,
})

const noHistory: HistoryView = { kind: 'loading' }

function show(over: Partial<TradeDockProps> = {}, wrap: (n: ReactNode) => ReactNode = (n) => n) {
  const props: TradeDockProps = {
    panel: { open: 'trade', height: 260 },
    bounds: { min: 140, max: 492 },
    onResize: vi.fn(),
    onClose: vi.fn(),
    trade: { kind: 'ready', data: data(), source: 'live' },
    history: noHistory,
    filter: DEFAULT_JOURNAL_RANGE,
    onFilter: vi.fn(),
    digitsOf: makeDigitsOf(true),
    source: 'live',
    activeKey: 'acc',
    ...over,
  }
  const view = render(<LocaleContext.Provider value={makeLocale('en')}>{wrap(<TradeDock {...props} />)}</LocaleContext.Provider>)
  return { ...view, props }
}

const orders = () => ({ onClosePosition: vi.fn(), onCloseAllPositions: vi.fn(), onCancelOrder: vi.fn() })

describe('Trade view actions', () => {
  it('closes a position, closes all and cancels an order in a ready live view', () => {
    const o = orders()
    show({ orders: o })
    expect(screen.getByRole('region', { name: 'Trade and history panel: Trade' })).toBeTruthy()
    expect(screen.getByText('Live · MT5')).toBeTruthy()
    fireEvent.click(screen.getByRole('button', { name: 'Close position 7' }))
    fireEvent.click(screen.getByRole('button', { name: 'Close All' }))
    fireEvent.click(screen.getByRole('button', { name: 'Cancel order 9' }))
    expect(o.onClosePosition).toHaveBeenCalledWith(7)
    expect(o.onCloseAllPositions).toHaveBeenCalledTimes(1)
    expect(o.onCancelOrder).toHaveBeenCalledWith(9)
  })

  it('in hold mode holds the close buttons but cancels on a click', () => {
    const o = orders()
    const hold = vi.fn((key: string, action: () => void) => ({ onPointerDown: action, 'data-hold-hint': 'close' }))
    show({ orders: o, hold })
    const close = screen.getByRole('button', { name: 'Close position 7' })
    fireEvent.click(close)
    expect(o.onClosePosition).not.toHaveBeenCalled()
    expect(close.getAttribute('data-hold-hint')).toBe('close')
    expect(hold.mock.calls.map((c) => c[0]).sort()).toEqual(['7', 'closeAll'])
    fireEvent.click(screen.getByRole('button', { name: 'Cancel order 9' }))
    expect(o.onCancelOrder).toHaveBeenCalledWith(9)
  })

  it.each<[string, TradeView, 'live' | 'sample']>([
    ['stale', { kind: 'stale', data: data(), reason: 'error', code: 'connector_timeout' }, 'live'],
    ['sample', { kind: 'ready', data: data([position(7, { ticket: null, key: 'p1' })], [{ ...order, ticket: null, key: 'o1' }]), source: 'sample' }, 'sample'],
  ])('offers no closing or cancelling in a %s view', (_n, trade, source) => {
    show({ orders: orders(), trade, source })
    expect(screen.queryByRole('button', { name: 'Close All' })).toBeNull()
    const close = screen.getByRole('button', { name: "Closing is available in the desktop app, for the live account's current positions." })
    const cancel = screen.getByRole('button', { name: "Cancelling is available in the desktop app, for the live account's current pending orders." })
    expect([(close as HTMLButtonElement).disabled, (cancel as HTMLButtonElement).disabled]).toEqual([true, true])
  })

  it('shows the stale note with its read time and code, and no Close All without positions', () => {
    show({ orders: orders(), trade: { kind: 'stale', data: data(), reason: 'disconnected', code: 'terminal_disconnected' } })
    expect(screen.getByRole('alert').textContent).toBe('MT5 is disconnected. Data from the last successful read, 10/20/2026, 12:00:00.')
    cleanup()
    show({ orders: orders(), trade: { kind: 'ready', data: data([]), source: 'live' } })
    expect(screen.queryByRole('button', { name: 'Close All' })).toBeNull()
    expect(screen.getByText('No open positions')).toBeTruthy()
  })

  it('marks the cells with the quote status and its title', () => {
    show({ trade: { kind: 'ready', data: data([position(7, { quoteStatus: 'live', currentPriceSource: 'live', profitSource: 'provisional' }), position(8, { quoteStatus: 'stale' })]), source: 'live' } })
    const rows = screen.getAllByRole('row').slice(1, 3)
    const cell = (r: HTMLElement, c: string) => r.querySelector('[role=cell].is-' + c)!
    expect([cell(rows[0]!, 'current').getAttribute('data-status'), cell(rows[0]!, 'profit').getAttribute('title')]).toEqual(['live', QUOTE_TITLES.provisional])
    expect([cell(rows[1]!, 'current').getAttribute('title'), cell(rows[1]!, 'profit').getAttribute('data-status')]).toEqual([QUOTE_TITLES.stale, 'stale'])
  })

  it('shows 100 rows at first and 100 more per press', () => {
    show({ trade: { kind: 'ready', data: data(Array.from({ length: 150 }, (_, i) => position(i + 1))), source: 'live' } })
    const table = screen.getByRole('region', { name: 'Positions' })
    expect(within(table).getAllByRole('row')).toHaveLength(101)
    fireEvent.click(within(table).getByRole('button', { name: 'Show more (50 more)' }))
    expect(within(table).getAllByRole('row')).toHaveLength(151)
  })
})

describe('close and cancel status lines', () => {
  const closed = (order: number) => ({
    ticket: 7,
    accountKey: 'acc',
    kind: 'done' as const,
    result: { outcome: 'closed' as const, ticket: 7, retcode: 10009, order, deal: 0, comment: 'Done', remainingVolume: 0 },
  })

  it('fades a closed line from 2.6 s, drops it at 3 s, and starts again for another result', () => {
    vi.useFakeTimers()
    const { rerender, props } = show({ orders: { closeStatus: closed(11) } })
    const line = () => document.querySelector('.kvd-dock-status')
    expect(line()?.textContent).toBe('Position 7 is closed.retcode 10009 · order 11 · Done')
    act(() => vi.advanceTimersByTime(STATUS_FADE_MS))
    expect(line()?.classList.contains('is-fading')).toBe(true)
    act(() => vi.advanceTimersByTime(STATUS_GONE_MS - STATUS_FADE_MS))
    expect(line()).toBeNull()
    rerender(
      <LocaleContext.Provider value={makeLocale('en')}>
        <TradeDock {...props} orders={{ closeStatus: closed(12) }} />
      </LocaleContext.Provider>,
    )
    expect(line()?.classList.contains('is-fading')).toBe(false)
  })

  it.each([
    [{ kind: 'failed', code: 'position_not_found' }, 'Position 7 was not closed. Nothing was sent to MT5.Error: position_not_found'],
    [{ kind: 'done', result: { outcome: 'partial', ticket: 7, retcode: 10010, order: 0, deal: 0, comment: null, remainingVolume: 0.05 } }, 'Position 7 was closed only in part. Still open: 0.05 lots.retcode 10010'],
    [{ kind: 'done', result: { outcome: 'unknown', ticket: 7, retcode: null, order: null, deal: null, comment: null, remainingVolume: null } }, 'The result of closing position 7 is unknown. Check it in MT5 before trying again.'],
  ] as const)('keeps other close lines as alerts: %j', (status, text) => {
    vi.useFakeTimers()
    show({ orders: { closeStatus: { ticket: 7, accountKey: 'acc', ...status } } })
    act(() => vi.advanceTimersByTime(10_000))
    expect(screen.getByRole('alert').textContent).toBe(text)
  })

  it('shows the cancel line, and no line of another account', () => {
    show({
      orders: {
        cancelStatus: { ticket: 9, accountKey: 'acc', kind: 'done', result: { outcome: 'rejected', ticket: 9, retcode: 10013, comment: 'Invalid request' } },
        closeStatus: { ticket: 7, accountKey: 'other', kind: 'sending' },
      },
    })
    expect(screen.getByRole('alert').textContent).toBe('MT5 refused to cancel order 9. It is still pending.retcode 10013 · Invalid request')
    expect(screen.queryByText('Closing position 7…')).toBeNull()
  })
})

describe('History view', () => {
  const row = (over: Partial<HistoryRow>): HistoryRow => ({
    key: 'p10',
    source: 'position',
    tradeNo: 3,
    ticket: 10,
    orderIds: [10],
    dealIds: [10, 11],
    positionId: 10,
    symbol: 'EURUSD',
    side: 'buy',
    orderType: null,
    dealType: null,
    status: 'closed',
    volume: 1,
    openAt: null,
    entryPrice: null,
    sl: 1.09,
    tp: null,
    closedBy: 'sl',
    closeAt: READ_AT,
    exitPrice: 1.09,
    commission: -7,
    swap: -1.5,
    fee: 0,
    profit: -100,
    limit: 'opened-before-read',
    time: READ_AT,
    ...over,
  })
  const ready = (rows: HistoryRow[], total = rows.length): HistoryView => ({
    kind: 'ready',
    source: 'live',
    stale: null,
    data: { rows, total, readAt: READ_AT, currency: 'USD', fromMs: Date.UTC(2025, 3, 1), limits: [...new Set(rows.flatMap((r) => (r.limit ? [r.limit] : [])))] },
  })

  it('lists closed positions and balance operations with their notes, and sends range presses with the read time', () => {
    const open = vi.fn()
    const balance = row({ key: 'd5', source: 'deal', tradeNo: null, ticket: 5, side: null, status: 'balance', symbol: '', volume: null, sl: null, closedBy: null, commission: 0, swap: 0, fee: 0, profit: 500, limit: null, exitPrice: null, openAt: READ_AT, closeAt: null })
    const { props } = show({ panel: { open: 'history', height: 260 }, history: ready([row({}), balance]), journalAction: (r) => (r.key === 'p10' ? open : null) })
    expect(screen.getByText('MT5 · read only')).toBeTruthy()
    expect(screen.getByText('MT5 history is read from Apr 1, 2025. Older records are not loaded.')).toBeTruthy()
    expect(screen.getByText(/^Some positions opened before the start of the MT5 read/)).toBeTruthy()
    expect(screen.getByText('Updates every 5 s while open')).toBeTruthy()
    const cells = screen.getAllByRole('row').slice(1).map((r) => [...r.querySelectorAll('[role=cell]')].map((c) => c.textContent))
    expect(cells).toEqual([
      ['#3', '10', '—', 'EURUSD', 'Buy · Closed', '1.00', '—', '1.09', '—', '10/20/2026, 12:00:00', '1.09', '−$7.00', '−$100.00Swap −$1.50', 'Journal'],
      ['—', '5', '10/20/2026, 12:00:00', '—', 'Balance · Balance', '—', '—', '—', '—', '—', '—', '$0.00', '+$500.00', 'Journal'],
    ])
    expect(document.querySelector('.is-sl mark')?.textContent).toBe('1.09')
    fireEvent.click(screen.getByRole('button', { name: 'Journal for 10' }))
    expect(open).toHaveBeenCalledTimes(1)
    const none = screen.getByRole('button', { name: 'Journal for 5' }) as HTMLButtonElement
    expect([none.disabled, none.title]).toEqual([true, 'No trade journal available for this row.'])
    fireEvent.click(screen.getByRole('radio', { name: '1W' }))
    expect(props.onFilter).toHaveBeenCalledWith({ type: 'range', range: '1W', anchor: READ_AT })
  })

  it.each<[string, HistoryView, string]>([
    ['an account without history', ready([], 0), 'This account has no history in the MT5 read.'],
    ['a range without rows', ready([], 4), 'No history in this range.'],
    ['an invalid custom range', { kind: 'invalid', error: 'missing-end', fields: ['end'] }, 'The custom range of Journal is incomplete or not valid. Change it on the Journal page.'],
    ['a failed read', { kind: 'unavailable', code: 'connector_timeout' }, 'The history could not be read from MT5. Error: connector_timeout'],
  ])('says so for %s', (_n, history, text) => {
    show({ panel: { open: 'history', height: 260 }, history })
    expect(screen.getByText(text)).toBeTruthy()
  })
})

it('resizes from its handle by keys within the bounds and closes from its button', () => {
  const { props } = show()
  const handle = screen.getByRole('separator', { name: 'Resize the panel' })
  expect([handle.getAttribute('aria-valuemin'), handle.getAttribute('aria-valuemax'), handle.getAttribute('aria-valuenow')]).toEqual(['140', '492', '260'])
  fireEvent.keyDown(handle, { key: 'PageUp' })
  fireEvent.keyDown(handle, { key: 'End' })
  fireEvent.keyDown(handle, { key: 'ArrowDown' })
  expect(vi.mocked(props.onResize).mock.calls).toEqual([[324], [492], [244]])
  fireEvent.click(screen.getByRole('button', { name: 'Close panel' }))
  expect(props.onClose).toHaveBeenCalledTimes(1)
})
