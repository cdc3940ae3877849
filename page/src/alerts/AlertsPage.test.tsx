import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { useState } from 'react'
import { LocaleContext } from '../i18n/context'
import type { LanguageCode } from '../i18n/languages'
import { makeLocale } from '../i18n/locale'
import type { PlatformAlert } from './alertModel'
import { TEST_ACCOUNT, testAlert } from './fixtures'
import { AlertsPage, type AlertsPageProps } from './AlertsPage'
import type { ChartAlertRule } from './chartAlertRule'

const A = TEST_ACCOUNT
const T = Date.UTC(2026, 9, 20, 9, 0, 0)

const alert = testAlert
const rule = (id: string, more: Partial<ChartAlertRule> = {}): ChartAlertRule => ({
  accountKey: A,
  id,
  kind: 'price',
  symbol: 'XAUUSD',
  target: 2351.5,
  armedAt: T,
  dueAt: null,
  sound: 'bell',
  repeats: 1,
  ...more,
})

/** The page over a live list that marks read as the alert store would. */
function Page({ initial, rules = [], onRename, language = 'en' }: { initial: PlatformAlert[]; rules?: ChartAlertRule[]; onRename?: AlertsPageProps['onRename']; language?: LanguageCode }) {
  const [alerts, setAlerts] = useState(initial)
  const mark = (ids?: readonly string[]) => setAlerts((list) => list.map((a) => (!ids || ids.includes(a.id) ? { ...a, read: true } : a)))
  return (
    <LocaleContext.Provider value={makeLocale(language)}>
      <AlertsPage titleId="t" alerts={alerts} rules={rules} onRename={onRename} onMarkAllRead={() => mark()} onMarkRead={(ids) => mark(ids)} />
    </LocaleContext.Provider>
  )
}

afterEach(cleanup)

const filters = () => screen.getAllByRole('radio').map((b) => b.textContent)
const pick = (name: string) => fireEvent.click(screen.getByRole('radio', { name }))
const rows = (list: string) => within(screen.getByRole('list', { name: list })).queryAllByRole('listitem')

describe('AlertsPage', () => {
  it('says nothing was recorded yet, and starts on Unread', () => {
    render(<Page initial={[]} />)
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Alerts')
    expect(screen.getByText('Notifications')).toBeTruthy()
    expect(screen.getByRole('radio', { name: 'Unread' }).getAttribute('aria-checked')).toBe('true')
    expect(screen.getByText('No events have been recorded for this account yet.')).toBeTruthy()
    expect((screen.getByRole('button', { name: 'Mark all as read' }) as HTMLButtonElement).disabled).toBe(true)
  })

  it.each<[LanguageCode, string[]]>([
    ['en', ['All', 'Unread', 'Price', 'Time', 'Orders', 'Connection']],
    ['ar', ['الكل', 'غير المقروءة', 'الوقت', 'السعر', 'الأوامر', 'الاتصال']],
    ['fa', ['همه', 'خوانده‌نشده', 'زمان', 'قیمت', 'سفارش‌ها', 'اتصال']],
  ])('orders the filters in %s', (language, order) => {
    render(<Page initial={[]} language={language} />)
    expect(filters()).toEqual(order)
  })

  it('shows the filter’s empty state with the count elsewhere, and Show all', () => {
    render(<Page initial={[alert('a', T, { read: true }), alert('b', T - 1, { read: true, category: 'connection', kind: 'reconnected' })]} rules={[rule('r1')]} />)
    expect(screen.getByText('No unread alerts')).toBeTruthy()
    expect(screen.getByText('Nothing matches this filter. 3 alerts in other filters.')).toBeTruthy()
    fireEvent.click(screen.getByRole('button', { name: 'Show all' }))
    expect(rows('Pending alerts')).toHaveLength(1)
    expect(rows('Alerts, newest first')).toHaveLength(2)
    pick('Time')
    expect(screen.getByText('No time alerts')).toBeTruthy()
  })

  it('lists a row with its category, unread mark, title, symbol, detail and time; level changes as legs', () => {
    render(
      <Page
        initial={[
          alert('deal:5', T, { symbol: 'EURUSD', detail: '#5 · 0.1 @ 1.0852' }),
          alert('terminal:1', T - 60_000, { category: 'connection', kind: 'terminal-started' }),
          alert('levels:1', T - 120_000, { kind: 'position-levels-changed', positionId: 9, symbol: 'GBPUSD', detail: '#9', levels: { before: { sl: 1.085, tp: 0 }, after: { sl: 0, tp: 0 } } }),
        ]}
      />,
    )
    pick('All')
    const [fill, started] = rows('Alerts, newest first')
    expect(fill!.textContent).toBe('Orders · UnreadTrade executed · EURUSD#5 · 0.1 @ 1.0852Oct 20, 2026, 09:00:00 AM'.replace('09:00:00 AM', new Intl.DateTimeFormat('en-US-u-ca-gregory-nu-latn', { hour: '2-digit', minute: '2-digit', second: '2-digit' }).format(T)))
    expect(within(started!).getByText(/^Observed: /)).toBeTruthy()
    // A detail of numbers alone reads left to right; one with words takes its own direction.
    expect(within(fill!).getByText('#5 · 0.1 @ 1.0852').getAttribute('dir')).toBe('ltr')
    // The level change is a group of its position; opened, it shows the leg and "Observed" as the time's tooltip.
    fireEvent.click(screen.getByRole('button', { name: /^1 alert · 1 unread/ }))
    const leg = screen.getByRole('listitem', { name: 'Stop loss · Before: 1.085 · After: Not set · #9' })
    expect(leg.textContent).toBe('SL1.085→—')
    expect(leg.closest('.kvd-alert-row')!.querySelector('time')!.getAttribute('title')).toBe('Observed')
  })

  it('opening a group marks it read and keeps it listed under Unread until it is closed', () => {
    render(
      <Page
        initial={[
          alert('deal:2', T, { positionId: 7, kind: 'stop-loss', exit: 'closed', symbol: 'EURUSD' }),
          alert('deal:1', T - 1000, { positionId: 7, symbol: 'EURUSD', read: true }),
          alert('conn', T - 500, { category: 'connection', kind: 'disconnected' }),
        ]}
      />,
    )
    const head = screen.getByRole('button', { name: '2 alerts · 1 unread Position #7 · EURUSD' })
    expect(head.getAttribute('aria-expanded')).toBe('false')
    fireEvent.click(head)
    expect(head.getAttribute('aria-expanded')).toBe('true')
    expect(head.textContent).toBe('2 alerts Position #7 · EURUSD')
    expect(screen.getAllByText('Stop loss triggered · Position closed')).toHaveLength(1)
    fireEvent.click(head)
    expect(screen.queryByRole('button', { name: /Position #7/ })).toBeNull()
    expect(rows('Alerts, newest first')).toHaveLength(1)
  })

  it('Mark all as read drops the pinned groups', () => {
    render(<Page initial={[alert('deal:2', T, { positionId: 7, exit: 'out' }), alert('conn', T - 5, { category: 'connection', kind: 'disconnected' })]} />)
    fireEvent.click(screen.getByRole('button', { name: /Position #7/ }))
    fireEvent.click(screen.getByRole('button', { name: 'Mark all as read' }))
    expect(screen.getByText('No unread alerts')).toBeTruthy()
    expect((screen.getByRole('button', { name: 'Mark all as read' }) as HTMLButtonElement).disabled).toBe(true)
  })

  it('lists armed rules first, newest armed first, and not those that fired', () => {
    render(
      <Page
        initial={[alert('chart:gone', T, { category: 'price', kind: 'chart-price-crossed', read: true })]}
        rules={[
          rule('gone'),
          rule('older', { armedAt: T - 10, alertName: 'Gold top' }),
          rule('newer', { kind: 'time', symbol: 'EURUSD', target: Date.UTC(2026, 9, 20, 15, 0, 0), dueAt: Date.UTC(2026, 9, 20, 12, 0, 0), armedAt: T + 10 }),
        ]}
      />,
    )
    pick('All')
    expect(rows('Pending alerts').map((r) => r.textContent)).toEqual([
      'TimeTime · EURUSDBroker time: Oct 20, 2026, 03:00:00 PMPending',
      'PriceGold top · XAUUSDTarget: 2,351.5Pending',
    ])
    pick('Price')
    expect(rows('Pending alerts')).toHaveLength(1)
    pick('Orders')
    expect(screen.queryByRole('list', { name: 'Pending alerts' })).toBeNull()
  })

  it('renames inline: refuses direction marks, keeps the draft when the store refuses, cancels on Escape', () => {
    const onRename = vi.fn((_id: string, name: string) => name !== 'Refused')
    render(<Page initial={[]} rules={[rule('r1')]} onRename={onRename} />)
    pick('All')
    const open = () => fireEvent.click(screen.getByRole('button', { name: /^Rename alert: / }))
    expect(screen.getByRole('button', { name: 'Rename alert: Price · XAUUSD' }).getAttribute('title')).toBe('Rename alert')
    open()
    const field = screen.getByRole('textbox', { name: 'Rename alert' }) as HTMLInputElement
    expect(field.placeholder).toBe('Price')
    expect(document.activeElement).toBe(field)
    fireEvent.change(field, { target: { value: 'Top\u200f' } })
    expect((screen.getByRole('button', { name: 'Done' }) as HTMLButtonElement).disabled).toBe(true)
    expect(screen.getByRole('alert').textContent).toBe('Use up to 64 characters without control or direction marks, or leave the name blank.')

    fireEvent.change(field, { target: { value: 'Refused' } })
    fireEvent.click(screen.getByRole('button', { name: 'Done' }))
    expect(screen.getByRole('alert').textContent).toBe('Changes were not saved. Your draft is still here; try Done again.')
    expect(field.value).toBe('Refused')

    // Enter while an input method composes does not submit.
    fireEvent.change(field, { target: { value: 'Gold' } })
    fireEvent.keyDown(field, { key: 'Enter', isComposing: true })
    expect(onRename).toHaveBeenCalledTimes(1)
    fireEvent.keyDown(field, { key: 'Escape' })
    expect(screen.queryByRole('textbox')).toBeNull()
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Rename alert: Price · XAUUSD' }))

    open()
    fireEvent.change(screen.getByRole('textbox'), { target: { value: '  ' } })
    act(() => void fireEvent.submit(screen.getByRole('textbox').closest('form')!))
    expect(onRename).toHaveBeenLastCalledWith('r1', '  ')
    expect(screen.queryByRole('textbox')).toBeNull()
  })
})
