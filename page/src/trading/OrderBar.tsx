// The order bar of a chart pane: Buy and Sell (a click, or a 2-second hold when the risk settings
// ask for it), the volume, the order magnet, the two on-chart order modes and the risk settings,
// with the results of the orders sent from it below.
import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type SyntheticEvent } from 'react'
import { priceDecimals } from '../account/figures'
import { asciiNumberText } from '../chart-engine/engine/numbers'
import { cx } from '../frame/kit'
import { KEEP_CLEAR_ATTR } from '../workspace/kit'
import { motionAllowed } from '../frame/motion'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { HOLD_MS, useHoldButtons } from './hold'
import { useKvMagnet } from './magnet'
import { ORDER_BAR_TEXT, type OrderBarText } from './orderBarText'
import { isSendableVolume, orderAccountKey, type OrderSource, type PendingKind, type Side } from './orderModel'
import { ORDER_MESSAGE_TEXT, notSentText, type OrderMessageText } from './orderText'
import { RESULT_FADE_MS, RESULT_GONE_MS, applyResult, dismissResult, isSending, staysUntilDismissed } from './resultList'
import { useRiskSettings } from './risk'
import { RiskPanel } from './RiskPanel'
import { volumeTextOf } from './riskPlan'
import { isMarketEntry, submitMarketOrder, submitPendingOrder, type MarketEntry, type OrderEntry } from './runners'
import './orderBar.css'

/** What the chart adds to a market order it previewed. */
export interface KvOrderExtra {
  readonly sl?: number | null
  readonly tp?: number | null
  readonly calculatedVolumeText?: string | null
  readonly riskError?: string | null
}

/** A pending order the chart previewed. */
export interface KvPendingPlan {
  readonly kind: PendingKind
  readonly side: Side
  readonly entry: number
  readonly sl: number | null
  readonly tp: number | null
  readonly calculatedVolumeText?: string | null
  readonly riskError?: string | null
  readonly expiration: number | null
}

/** The slots the bar fills on every render, for the chart to call. */
export interface KvOrderSlots {
  send: ((side: Side, extra?: KvOrderExtra) => void) | null
  volume: (() => string) | null
}

export interface KvPendingSlots {
  send: ((plan: KvPendingPlan) => void) | null
  volume: (() => string) | null
  /** A pending order at a price without stop levels (the chart's context menu). */
  plain: ((kind: PendingKind, price: number) => void) | null
}

/** One on-chart order mode: its state as the engine reports it ("off" or its phase) and its toggle. */
export interface OrderModeControl<S> {
  readonly mode: string
  readonly onToggle: () => void
  readonly slots: S
}

export interface OrderBarProps {
  symbol: string
  source: OrderSource
  /** Every filled or partly filled market order, for the chart to draw at once. */
  onEntry?: (entry: MarketEntry) => void
  kvOrder?: OrderModeControl<KvOrderSlots> | null
  kvPending?: OrderModeControl<KvPendingSlots> | null
}

type Word = keyof OrderBarText['outcome']

function wordOf(e: OrderEntry): Word {
  const s = e.status
  return s.kind === 'done' ? s.result.outcome : s.kind === 'sending' ? 'sending' : 'not_sent'
}

const TONES: Readonly<Record<Word, string>> = {
  sending: 'info',
  filled: 'good',
  placed: 'good',
  partial: 'warn',
  unknown: 'warn',
  rejected: 'bad',
  not_sent: 'bad',
}

// The bar sits on the chart: its presses, wheel turns and menus are its own.
const keep = (e: SyntheticEvent) => e.stopPropagation()
// Floating chart toolbars step off the bar and its results.
const CLEAR = { [KEEP_CLEAR_ATTR]: '' }
const KEEP = { onPointerDown: keep, onWheel: keep, onContextMenu: keep, onDoubleClick: keep }

export function OrderBar({ symbol, source, onEntry, kvOrder = null, kvPending = null }: OrderBarProps) {
  const t = useDictionary(ORDER_BAR_TEXT)
  const side = useDictionary(COMMON_TEXT).side
  const { settings } = useRiskSettings()
  const hold = settings.basicActivation === 'hold'
  const magnet = useKvMagnet()
  const uid = 'kvt' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const root = useRef<HTMLDivElement | null>(null)
  const riskButton = useRef<HTMLButtonElement | null>(null)

  const [typed, setTyped] = useState('0.01')
  const [touched, setTouched] = useState(false)
  const [refused, setRefused] = useState(false)
  const [riskOpen, setRiskOpen] = useState(false)
  const [results, setResults] = useState<readonly OrderEntry[]>([])
  const [fading, setFading] = useState<ReadonlySet<string>>(() => new Set())
  const focused = useRef<string | null>(null)

  const volumeText = asciiNumberText(typed)
  const accountKey = orderAccountKey(source)
  const shown = useMemo(() => results.filter((e) => e.status.accountKey === accountKey), [results, accountKey])

  const live = useRef({ source, symbol, volumeText, onEntry })
  live.current = { source, symbol, volumeText, onEntry }

  const report = useCallback((entry: OrderEntry) => {
    setResults((list) => applyResult(list, entry))
    const s = entry.status
    if (isMarketEntry(entry) && s.kind === 'done' && (s.result.outcome === 'filled' || s.result.outcome === 'partial')) live.current.onEntry?.(entry)
  }, [])

  // A submission that refuses its volume shows the volume message, whoever asked for it.
  const settle = useCallback((sent: Promise<void> | undefined) => {
    setTouched(true)
    setRefused(sent === undefined)
  }, [])

  const sendMarket = useCallback(
    (orderSide: Side, extra: KvOrderExtra = {}) => {
      const { source: src, symbol: sym, volumeText: text } = live.current
      const plan = { side: orderSide, symbol: sym, volumeText: text, sl: extra.sl ?? null, tp: extra.tp ?? null, calculatedVolumeText: extra.calculatedVolumeText, riskError: extra.riskError }
      settle(submitMarketOrder(plan, src, report))
    },
    [report, settle],
  )

  const sendPending = useCallback(
    (plan: KvPendingPlan) => {
      const { source: src, symbol: sym, volumeText: text } = live.current
      const { kind, entry, sl, tp, calculatedVolumeText, riskError, expiration } = plan
      settle(submitPendingOrder({ kind, symbol: sym, volumeText: text, calculatedVolumeText, riskError, entry, sl, tp, expiration }, src, report))
    },
    [report, settle],
  )

  // The chart's order modes call the bar through these.
  useLayoutEffect(() => {
    if (kvOrder) {
      kvOrder.slots.send = sendMarket
      kvOrder.slots.volume = () => live.current.volumeText
    }
    if (kvPending) {
      kvPending.slots.send = sendPending
      kvPending.slots.volume = () => live.current.volumeText
      kvPending.slots.plain = (kind, price) =>
        sendPending({ kind, side: kind.startsWith('buy') ? 'buy' : 'sell', entry: price, sl: null, tp: null, expiration: null })
    }
  })
  useEffect(
    () => () => {
      if (kvOrder) Object.assign(kvOrder.slots, { send: null, volume: null })
      if (kvPending) Object.assign(kvPending.slots, { send: null, volume: null, plain: null })
    },
    [kvOrder, kvPending],
  )

  const holds = useHoldButtons<Side>(hold, { hint: 'open' })

  // Finished results fade and go; an unknown outcome waits for the user.
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>[]>())
  useEffect(() => {
    const held = timers.current
    const visible = new Set(shown.map((e) => e.requestId))
    for (const [id, list] of held) {
      if (visible.has(id)) continue
      list.forEach(clearTimeout)
      held.delete(id)
    }
    const still = !motionAllowed(root.current)
    for (const e of shown) {
      if (isSending(e) || staysUntilDismissed(e) || held.has(e.requestId)) continue
      const id = e.requestId
      const list: ReturnType<typeof setTimeout>[] = []
      if (!still) list.push(setTimeout(() => setFading((f) => new Set(f).add(id)), RESULT_FADE_MS))
      list.push(
        setTimeout(() => {
          held.delete(id)
          setResults((l) => dismissResult(l, id))
        }, RESULT_GONE_MS),
      )
      held.set(id, list)
    }
  }, [shown])
  useEffect(() => {
    const held = timers.current
    return () => {
      for (const list of held.values()) list.forEach(clearTimeout)
      held.clear()
    }
  }, [])

  const busy = (s: Side) => shown.some((e) => isMarketEntry(e) && e.side === s && isSending(e))
  const message = (touched && !isSendableVolume(volumeText)) || refused
  const messageId = uid + '-volume-message'

  const sideButton = (s: Side) => (
    <button
      type="button"
      className={cx('kvt-side', 'is-' + s, hold && 'is-hold', holds.holdingKey === s && 'is-holding')}
      style={{ '--kvt-hold-ms': HOLD_MS + 'ms' } as CSSProperties}
      aria-label={(s === 'buy' ? t.buyLabel : t.sellLabel)(volumeText, symbol)}
      aria-busy={busy(s) || undefined}
      {...holds.bind(s, () => sendMarket(s))}
    >
      <span className="kvt-side-fill" aria-hidden="true" />
      {busy(s) && <span className="kvt-spinner" aria-hidden="true" />}
      <span className="kvt-side-label">{side[s]}</span>
    </button>
  )

  return (
    <div className="kvt-order-entry" ref={root} {...KEEP}>
      <div className="kvt-order-bar" role="group" aria-label={t.group(symbol)} {...CLEAR}>
        {sideButton('sell')}
        <label className="kvt-volume" htmlFor={uid + '-volume'}>
          <span className="kvt-volume-label">{t.volume}</span>
          <input
            id={uid + '-volume'}
            className={cx('kvt-volume-input', message && 'is-invalid')}
            type="text"
            inputMode="decimal"
            dir="ltr"
            autoComplete="off"
            spellCheck={false}
            value={typed}
            aria-invalid={message || undefined}
            aria-describedby={message ? messageId : undefined}
            onFocus={() => (focused.current = typed)}
            onChange={(e) => {
              setTyped(e.target.value)
              setRefused(false)
            }}
            onBlur={() => {
              if (focused.current !== null && focused.current !== typed) setTouched(true)
              focused.current = null
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') setTouched(true)
            }}
          />
        </label>
        {sideButton('buy')}
        <button type="button" className="kvt-toggle kvt-magnet" aria-pressed={magnet.on} onClick={magnet.toggle}>
          {magnet.on ? t.magnetOn : t.magnetOff}
        </button>
        {kvOrder && (
          <button type="button" className="kvt-toggle" aria-pressed={kvOrder.mode !== 'off'} onClick={kvOrder.onToggle}>
            {t.kvOrder}
          </button>
        )}
        {kvPending && (
          <button type="button" className="kvt-toggle" aria-pressed={kvPending.mode !== 'off'} onClick={kvPending.onToggle}>
            {t.kvPending}
          </button>
        )}
        <button
          ref={riskButton}
          type="button"
          className="kvt-toggle kvt-risk-button"
          aria-expanded={riskOpen}
          aria-haspopup="dialog"
          onClick={() => setRiskOpen((open) => !open)}
        >
          {t.risk}
        </button>
      </div>
      {/* Below the bar, over the chart: the bar's height never changes. */}
      <div className="kvt-order-below" {...CLEAR}>
        {message && (
          <p className="kvt-volume-message" id={messageId} role="alert">
            {t.volumeMessage}
          </p>
        )}
        <ol className="kvt-results" aria-live="polite" aria-label={t.results}>
          {shown.map((e) => (
            <ResultItem key={e.requestId} entry={e} fading={fading.has(e.requestId)} onDismiss={() => setResults((l) => dismissResult(l, e.requestId))} />
          ))}
        </ol>
      </div>
      {riskOpen && <RiskPanel owner={riskButton.current} onClose={() => setRiskOpen(false)} />}
    </div>
  )
}

function ResultItem({ entry, fading, onDismiss }: { entry: OrderEntry; fading: boolean; onDismiss: () => void }) {
  const t = useDictionary(ORDER_BAR_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const messages = useDictionary(ORDER_MESSAGE_TEXT)
  const locale = useLocale()
  const word = wordOf(entry)
  const what = isMarketEntry(entry) ? common.side[entry.side] : common.orderType[entry.kind]
  const code = (n: number) => locale.ltr(String(n))
  const details: [string, string][] = []
  let comment: string | null = null
  const s = entry.status
  if (s.kind === 'done') {
    const r = s.result
    if (r.retcode !== null) details.push([t.retcode, code(r.retcode)])
    if (r.order !== null) details.push([t.order, code(r.order)])
    if ('deal' in r && r.deal !== null) details.push([t.deal, code(r.deal)])
    if ('executedPrice' in r && r.executedPrice !== null) details.push([t.price, locale.fixed(r.executedPrice, priceDecimals(r.executedPrice))])
    comment = r.comment || null
  }
  return (
    <li className={cx('kvt-result', 'is-' + TONES[word], fading && 'is-fading')} data-outcome={word}>
      <div className="kvt-result-head">
        <strong className="kvt-result-word">
          {word === 'sending' && <span className="kvt-spinner" aria-hidden="true" />}
          {t.outcome[word]}
        </strong>
        <span>{what}</span>
        <span dir="ltr">{entry.symbol}</span>
        <span dir="ltr">{entry.volumeText}</span>
        {word !== 'sending' && (
          <button type="button" className="kvt-dismiss" onClick={onDismiss}>
            {t.dismiss}
          </button>
        )}
      </div>
      {details.length > 0 && (
        <dl className="kvt-result-details">
          {details.map(([k, v]) => (
            <div key={k}>
              <dt>{k}</dt>
              <dd>{v}</dd>
            </div>
          ))}
        </dl>
      )}
      {comment && (
        <p className="kvt-result-comment">
          {t.comment}: <bdi>{comment}</bdi>
        </p>
      )}
      <ResultNote entry={entry} word={word} t={t} messages={messages} ltr={locale.ltr} />
    </li>
  )
}

function ResultNote({
  entry,
  word,
  t,
  messages,
  ltr,
}: {
  entry: OrderEntry
  word: Word
  t: OrderBarText
  messages: OrderMessageText
  ltr: (text: string) => string
}) {
  const s = entry.status
  let note: string | null = null
  if (s.kind === 'not_sent' || s.kind === 'failed') note = notSentText(messages, s.code)
  else if (word === 'rejected') note = t.rejectedNote
  else if (word === 'unknown') note = t.unknownNote
  else if (word === 'partial' && s.kind === 'done' && 'executedVolume' in s.result && s.result.executedVolume !== null) {
    note = t.partialNote(ltr(volumeTextOf(s.result.executedVolume)), ltr(entry.volumeText))
  }
  return note ? <p className="kvt-result-note">{note}</p> : null
}
