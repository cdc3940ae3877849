import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { memoryStorage } from '../frame/storage'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { liveSource, openAnswer, tradeResult } from './fixtures'
import { useHoldButtons } from './hold'
import { KV_MAGNET_KEY, createMagnetSwitch } from './magnet'
import { OrderBar, type KvOrderSlots, type KvPendingSlots, type OrderModeControl } from './OrderBar'
import type { OpenRequest, OrderSource } from './orderModel'
import { unknownOpen } from './readers'
import { applyResult, dismissResult } from './resultList'
import type { MarketEntry, OrderEntry } from './runners'

let shell: FakeShell | null = null
afterEach(() => {
  cleanup()
  shell?.uninstall()
  shell = null
  vi.useRealTimers()
  delete (globalThis as { matchMedia?: unknown }).matchMedia
})

const entry = (requestId: string, kind: 'sending' | 'not_sent' | 'unknown'): OrderEntry => ({
  requestId,
  side: 'buy',
  symbol: 'EURUSD',
  volumeText: '0.1',
  status:
    kind === 'sending'
      ? { requestId, accountKey: 'k', kind }
      : kind === 'unknown'
        ? { requestId, accountKey: 'k', kind: 'done', result: unknownOpen({ requestId, symbol: 'EURUSD', side: 'buy', volumeText: '0.1' } as OpenRequest) }
        : { requestId, accountKey: 'k', kind, code: 'x' },
})
const KINDS = { s: 'sending', f: 'not_sent', u: 'unknown' } as const

describe('result list rules', () => {
  const ids = (list: readonly OrderEntry[]) => list.map((e) => e.requestId).join(' ')
  it('puts a new report first and replaces one of the same request in place', () => {
    let list = applyResult([], entry('a', 'sending'))
    list = applyResult(list, entry('b', 'not_sent'))
    list = applyResult(list, entry('a', 'not_sent'))
    expect(ids(list)).toBe('b a')
    expect(list[1]!.status.kind).toBe('not_sent')
  })

  it.each([
    ['six finished: the oldest goes', ['f', 'f', 'f', 'f', 'f'], 'f', 'n5 n4 n3 n2 n1'],
    ['five sending and one finished: only the finished one can go', ['s', 's', 's', 's', 's'], 'f', 'n4 n3 n2 n1 n0'],
    ['six sending: all stay', ['s', 's', 's', 's', 's'], 's', 'n5 n4 n3 n2 n1 n0'],
    // An unknown outcome is the only trace of an order that may have executed: it stays, uncounted.
    ['an unknown oldest and five finished: all stay', ['u', 'f', 'f', 'f', 'f'], 'f', 'n5 n4 n3 n2 n1 n0'],
    ['an unknown oldest and six finished: the oldest finished goes', ['u', 'f', 'f', 'f', 'f', 'f'], 'f', 'n6 n5 n4 n3 n2 n0'],
    ['five unknown and one finished: all stay', ['u', 'u', 'u', 'u', 'u'], 'f', 'n5 n4 n3 n2 n1 n0'],
    ['six unknown: all stay', ['u', 'u', 'u', 'u', 'u'], 'u', 'n5 n4 n3 n2 n1 n0'],
  ] as const)('%s', (_, older: readonly (keyof typeof KINDS)[], newest: keyof typeof KINDS, expected) => {
    let list: readonly OrderEntry[] = []
    for (const [i, k] of older.entries()) list = applyResult(list, entry('n' + i, KINDS[k]))
    list = applyResult(list, entry('n' + older.length, KINDS[newest]))
    expect(ids(list)).toBe(expected)
  })

  it('dismisses anything but a sending entry', () => {
    const list = [entry('a', 'sending'), entry('b', 'not_sent')]
    expect(dismissResult(list, 'a')).toBe(list)
    expect(ids(dismissResult(list, 'b'))).toBe('a')
  })
})

function slots() {
  const kvOrder: OrderModeControl<KvOrderSlots> = { mode: 'off', onToggle: vi.fn(), slots: { send: null, volume: null } }
  const kvPending: OrderModeControl<KvPendingSlots> = { mode: 'armed', onToggle: vi.fn(), slots: { send: null, volume: null, plain: null } }
  return { kvOrder, kvPending }
}

function renderBar(source: OrderSource, extra: { onEntry?: (e: MarketEntry) => void } & Partial<ReturnType<typeof slots>> = {}) {
  const ui = (s: OrderSource) => (
    <LocaleContext.Provider value={makeLocale('en')}>
      <OrderBar symbol="EURUSD" source={s} {...extra} />
    </LocaleContext.Provider>
  )
  const view = render(ui(source))
  return { ...view, again: (s: OrderSource) => view.rerender(ui(s)) }
}

const items = () => screen.queryAllByRole('listitem')
const flush = () => act(async () => {})

describe('the order bar', () => {
  it('sends a market order with its volume and shows the fill, busy while it is sending', async () => {
    let answer: (v: unknown) => void = () => {}
    shell = installFakeShell(() => new Promise((r) => (answer = r)))
    const onEntry = vi.fn()
    renderBar(liveSource(), { onEntry })
    fireEvent.change(screen.getByLabelText('Volume (lots)'), { target: { value: '٠٫١' } })
    const buy = screen.getByRole('button', { name: 'Buy 0.1 lots of EURUSD at market' })
    fireEvent.click(buy)
    expect(shell.calls.map((c) => [c.cmd, c.args.volumeText, c.args.side])).toEqual([['open_mt5_position', '0.1', 'buy']])
    expect(buy.getAttribute('aria-busy')).toBe('true')
    expect(items()[0]!.textContent).toContain('Sending…')
    const requestId = shell.calls[0]!.args.requestId as string
    await act(async () => answer(openAnswer({ requestId })))
    expect(buy.getAttribute('aria-busy')).toBeNull()
    expect(items()[0]!.textContent).toMatch(/^FilledBuyEURUSD0\.1Dismiss/)
    expect(items()[0]!.textContent).toContain('Retcode10009Order900001Deal800001Price1.0855')
    expect(items()[0]!.textContent).toContain('Comment: Request executed')
    expect(onEntry).toHaveBeenCalledTimes(1)
    expect(onEntry.mock.calls[0]![0]).toMatchObject({ requestId, status: { kind: 'done', result: { outcome: 'filled' } } })
  })

  it('fades a finished result at 2.7 s and lets it go at 3 s, but keeps an unknown one until dismissed', async () => {
    vi.useFakeTimers()
    const answers = [openAnswer({ outcome: 'rejected', side: 'sell', volumeText: '0.01', result: tradeResult({ retcode: 10019, volume: 0, deal: 0, order: 0 }) }), '{"requestId": ']
    shell = installFakeShell((_, args) => (typeof answers[0] === 'string' ? answers.shift() : { ...(answers.shift() as object), requestId: args.requestId }))
    renderBar(liveSource())
    const sell = screen.getByRole('button', { name: 'Sell 0.01 lots of EURUSD at market' })
    fireEvent.click(sell)
    await flush()
    expect(items()[0]!.textContent).toContain('MT5 refused the order. No position was opened.')
    fireEvent.click(sell)
    await flush()
    expect(items().map((li) => li.getAttribute('data-outcome'))).toEqual(['unknown', 'rejected'])
    expect(items()[0]!.textContent).toContain('Check the Trade tab and MT5 before placing another order. Nothing is sent again automatically.')
    await act(async () => vi.advanceTimersByTime(2700))
    expect(items()[1]!.className).toContain('is-fading')
    await act(async () => vi.advanceTimersByTime(300))
    expect(items().map((li) => li.getAttribute('data-outcome'))).toEqual(['unknown'])
    await act(async () => vi.advanceTimersByTime(60_000))
    expect(items()).toHaveLength(1)
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }))
    expect(items()).toHaveLength(0)
    expect(shell.calls.filter((c) => c.cmd === 'open_mt5_position')).toHaveLength(2)
  })

  it('does not fade under reduced motion, and shows only the results of its own account', async () => {
    vi.useFakeTimers()
    ;(globalThis as { matchMedia?: unknown }).matchMedia = (q: string) => ({ matches: q.includes('reduce') })
    const { again } = renderBar({ ...liveSource(), mode: 'sample' })
    fireEvent.click(screen.getByRole('button', { name: 'Buy 0.01 lots of EURUSD at market' }))
    expect(items()[0]!.textContent).toContain('Sample data: no order is sent in the browser.')
    await act(async () => vi.advanceTimersByTime(2800))
    expect(items()[0]!.className).not.toContain('is-fading')
    again(liveSource())
    expect(items()).toHaveLength(0)
    again({ ...liveSource(), mode: 'sample' })
    expect(items()).toHaveLength(1)
  })

  it('refuses an unsendable volume with its message and sends nothing', () => {
    shell = installFakeShell(() => null)
    renderBar(liveSource())
    const volume = screen.getByLabelText('Volume (lots)')
    fireEvent.focus(volume)
    fireEvent.change(volume, { target: { value: '1,5' } })
    expect(screen.queryByRole('alert')).toBeNull()
    fireEvent.blur(volume)
    expect(screen.getByRole('alert').textContent).toBe('Volume must be at least 0.01 and at most 500, with up to 8 decimals. Nothing was sent.')
    fireEvent.click(screen.getByRole('button', { name: 'Buy 1,5 lots of EURUSD at market' }))
    expect(shell.calls).toEqual([])
    expect(items()).toHaveLength(0)
  })

  it('fills the chart slots: market and pending sends with the bar volume, and the risk errors as not sent', async () => {
    shell = installFakeShell(() => ({}))
    const s = slots()
    renderBar(liveSource(), s)
    expect(s.kvOrder.slots.volume!()).toBe('0.01')
    expect(s.kvPending.slots.volume!()).toBe('0.01')
    act(() => s.kvOrder.slots.send!('sell', { riskError: 'price_invalid', calculatedVolumeText: '0.2' }))
    act(() => s.kvOrder.slots.send!('buy', { riskError: 'volume_below_min' }))
    expect(items().map((li) => li.querySelector('.kvt-result-note')!.textContent)).toEqual(['Not sent (volume_below_min).', 'The entry price is not valid.'])
    act(() => s.kvPending.slots.plain!('sell_limit', 1.2))
    await flush()
    expect(shell.calls.map((c) => [c.cmd, c.args.kind, c.args.price, c.args.sl, c.args.volumeText])).toEqual([['place_mt5_pending', 'sell_limit', 1.2, null, '0.01']])
    expect(screen.getByRole('button', { name: 'KV Pending' }).getAttribute('aria-pressed')).toBe('true')
    fireEvent.click(screen.getByRole('button', { name: 'KV Order' }))
    expect(s.kvOrder.onToggle).toHaveBeenCalledTimes(1)
    cleanup()
    expect(s.kvOrder.slots.send).toBeNull()
  })
})

describe('hold buttons', () => {
  const press = (props: ReturnType<ReturnType<typeof useHoldButtons>['bind']>, event: string, init: Record<string, unknown> = {}) =>
    act(() => {
      const handler = props[('on' + event) as keyof typeof props] as ((e: unknown) => void) | undefined
      handler?.({ button: 0, isPrimary: true, repeat: false, preventDefault() {}, ...init })
    })

  it('acts after 2 s of holding and not a moment before; a release cancels; a held key repeats nothing', () => {
    vi.useFakeTimers()
    const action = vi.fn()
    const { result } = renderHook(({ hold }) => useHoldButtons<number>(hold), { initialProps: { hold: true } })
    const bind = () => result.current.bind(7, action)
    expect(bind()['data-hold-hint']).toBe('close')
    press(bind(), 'PointerDown')
    act(() => vi.advanceTimersByTime(1900))
    press(bind(), 'PointerUp')
    act(() => vi.advanceTimersByTime(1000))
    expect(action).not.toHaveBeenCalled()

    press(bind(), 'PointerDown', { button: 2 })
    press(bind(), 'KeyDown', { key: ' ' })
    expect(result.current.holdingKey).toBe(7)
    act(() => vi.advanceTimersByTime(1500))
    press(bind(), 'KeyDown', { key: ' ', repeat: true })
    act(() => vi.advanceTimersByTime(500))
    expect(action).toHaveBeenCalledTimes(1)
    expect(result.current.holdingKey).toBeNull()
    act(() => vi.advanceTimersByTime(5000))
    expect(action).toHaveBeenCalledTimes(1)
  })

  it('cancels a hold when hold mode is turned off, and then acts on a click', () => {
    vi.useFakeTimers()
    const action = vi.fn()
    const { result, rerender } = renderHook(({ hold }) => useHoldButtons<string>(hold, { hint: 'open' }), { initialProps: { hold: true } })
    press(result.current.bind('buy', action), 'PointerDown')
    rerender({ hold: false })
    act(() => vi.advanceTimersByTime(3000))
    expect(action).not.toHaveBeenCalled()
    const props = result.current.bind('buy', action)
    expect(Object.keys(props)).toEqual(['onClick'])
    props.onClick!()
    expect(action).toHaveBeenCalledTimes(1)
  })
})

describe('magnet switch', () => {
  it('is on only for {"on": true}, follows other windows and a cleared storage, and keeps a refused write', () => {
    for (const [text, on] of [
      [null, false],
      ['{"on":true}', true],
      ['{"on":"true"}', false],
      ['true', false],
      ['{bad', false],
    ] as const) {
      expect(createMagnetSwitch(memoryStorage(text === null ? {} : { [KV_MAGNET_KEY]: text }), false).get()).toBe(on)
    }
    const storage = memoryStorage()
    const magnet = createMagnetSwitch(storage)
    magnet.toggle()
    expect([magnet.get(), storage.getItem(KV_MAGNET_KEY)]).toEqual([true, '{"on":true}'])
    storage.setItem(KV_MAGNET_KEY, '{"on":false}')
    window.dispatchEvent(new StorageEvent('storage', { key: KV_MAGNET_KEY }))
    expect(magnet.get()).toBe(false)
    storage.setItem(KV_MAGNET_KEY, '{"on":true}')
    window.dispatchEvent(new StorageEvent('storage', { key: null }))
    expect(magnet.get()).toBe(true)
    storage.setItem = () => {
      throw new Error('full')
    }
    magnet.toggle()
    expect(magnet.get()).toBe(false)
  })
})
