// A chart pane's trades: the active account's positions and pending orders of the pane's symbol
// as engine lines, drags of their levels and entries sent as changes, close, cancel and
// remove-level buttons over the labels' close parts, the status of each request under its label,
// and the closed-trade markers of the loaded history.
import { useEffect, useMemo, useRef, useState, type SyntheticEvent } from 'react'
import type { LivePosition } from '../account/client'
import type { ChartEngine } from '../chart-engine'
import { TradeDrawer, type HistoryLoadState, type TradeHistory } from '../journal'
import { createStore, useStore } from '../frame/store'
import { useDictionary, useLocale } from '../i18n/context'
import type { PaneSlotContext, WorkspaceSlotContext } from '../workspace'
import { buildTradeMarkers, type ChartClosedTrade } from './closedMarkers'
import {
  checkPositionAction,
  decorateTradeLines,
  mergeTradeLines,
  sameTradeLines,
  tradeLineFromFill,
  tradeLinesFromSnapshot,
  type PerUnitCache,
  type TradeLine,
} from './chartLines'
import { CHART_TRADE_TEXT, PENDING_LABEL_TEXT } from './chartTradeText'
import { useHoldButtons, type HoldButtonProps } from './hold'
import { closeStatusText, pendingStatusText, sltpStatusText, type LabelStatus, type LocalError } from './labelStatus'
import { orderAccountKey, pendingKindOfType, type OrderSource } from './orderModel'
import { dropPaneFills, fillsKey, paneFillsStore, usePaneFills } from './paneFills'
import { useRiskSettings } from './risk'
import type { TicketStatuses } from './ticketActions'
import './paneTrades.css'

/** The order actions on the active account's tickets (live mode only). */
export interface ChartTicketActions {
  closePosition(ticket: number): Promise<void> | void
  modifySltp(ticket: number, sl: number, tp: number): Promise<void> | void
  modifyPending(ticket: number, price: number, sl: number, tp: number): Promise<void> | void
  cancelOrder(ticket: number): Promise<void> | void
}

export interface ChartTrading {
  readonly source: OrderSource
  readonly actions: ChartTicketActions | null
  readonly statuses: TicketStatuses | null
  /** The loaded history of the active, ready account, else null. */
  readonly history: TradeHistory | null
  /** Opens the journal drawer of a closed trade. */
  readonly onHistoryDetails?: (trade: ChartClosedTrade) => void
  /** After each recorded fill. */
  readonly onFill?: () => void
}

/** A label box as the buttons follow it. */
interface Box {
  readonly deal: number
  readonly level?: 'sl' | 'tp'
  readonly x: number
  readonly y: number
  readonly w: number
  readonly h: number
  readonly closeX: number
}

const NO_BOXES: readonly Box[] = []

const sameBoxes = (a: readonly Box[], b: readonly Box[]) =>
  a.length === b.length &&
  a.every((x, i) => {
    const y = b[i]!
    return x.deal === y.deal && x.level === y.level && x.x === y.x && x.y === y.y && x.w === y.w && x.closeX === y.closeX && x.h === y.h
  })

// The buttons sit on the chart: their presses, wheel turns and menus are their own.
const keep = (e: SyntheticEvent) => e.stopPropagation()

function withKeep(props: HoldButtonProps) {
  return {
    ...props,
    onPointerDown: (e: React.PointerEvent<HTMLElement>) => {
      e.stopPropagation()
      props.onPointerDown?.(e)
    },
    onContextMenu: (e: React.MouseEvent<HTMLElement>) => {
      e.stopPropagation()
      if (props.onContextMenu) props.onContextMenu(e)
      else e.preventDefault()
    },
    onWheel: keep,
    onDoubleClick: keep,
  }
}

/**
 * Follows the engine's label boxes after every painted frame while `on`, not during a trade
 * drag; a new list only when a box moved.
 */
export function followLabelBoxes(engine: Pick<ChartEngine, 'onFrame' | 'tradeLabelBoxes' | 'tradeDragging'>, set: (boxes: readonly Box[]) => void): () => void {
  let last: readonly Box[] = NO_BOXES
  const read = () => {
    if (engine.tradeDragging()) return
    const next = engine.tradeLabelBoxes()
    if (sameBoxes(last, next)) return
    last = next
    set(next)
  }
  read()
  return engine.onFrame(read)
}

function PaneTrades({ pane, trading }: { pane: PaneSlotContext; trading: ChartTrading }) {
  const { engine } = pane
  const t = useDictionary(CHART_TRADE_TEXT)
  const locale = useLocale()
  const { settings } = useRiskSettings()
  const { source, actions, statuses, history } = trading
  const state = source.state
  const accountKey = orderAccountKey(source)
  const symbol = pane.feed?.context.symbol ?? pane.shownSymbol ?? ''
  const epoch = source.account.kind === 'ready' ? source.account.epoch : state.epoch
  const key = fillsKey(symbol, accountKey, epoch)
  const fills = usePaneFills(engine, key)
  const live = source.mode === 'live' && actions !== null && statuses !== null
  const hold = settings.basicActivation === 'hold'

  // The pane's own refusals: one close error and one SL/TP error.
  const [closeError, setCloseError] = useState<LocalError | null>(null)
  const [sltpError, setSltpError] = useState<LocalError | null>(null)
  const [perUnit] = useState<PerUnitCache>(() => new Map())

  // When each status was first seen: a change is shown as asked until a snapshot read after it.
  const seen = useRef(new WeakMap<object, number>())
  const seenAt = (s: object | null | undefined) => {
    if (!s) return 0
    let at = seen.current.get(s)
    if (at === undefined) {
      at = Date.now()
      seen.current.set(s, at)
    }
    return at
  }

  const snap = useMemo(() => (symbol ? tradeLinesFromSnapshot(state, accountKey, symbol) : null), [state, accountKey, symbol])
  const deals = history?.deals

  const fillLines = useMemo(() => {
    const made: { fill: (typeof fills)[number]; line: TradeLine }[] = []
    const reasons: string[] = []
    for (const fill of fills) {
      if (fill.entry.symbol !== symbol) continue
      const r = tradeLineFromFill(fill.entry, accountKey, deals ?? [])
      if ('line' in r) made.push({ fill, line: r.line })
      else reasons.push(fill.entry.requestId + ':' + r.reason)
    }
    if (reasons.length > 0) console.warn('trade line not drawn: ' + reasons.join(' '))
    return made
  }, [fills, symbol, accountKey, deals])

  const closeStatus = statuses?.closeStatus ?? null
  const merged = useMemo(
    () => mergeTradeLines(snap, fillLines, accountKey, closeStatus, statuses?.closingTickets ?? null),
    [snap, fillLines, accountKey, closeStatus, statuses?.closingTickets],
  )
  useEffect(() => dropPaneFills(paneFillsStore(engine), merged.closedFills), [engine, merged.closedFills])

  const sltp = statuses?.sltpStatus ?? null
  const pendingChange = statuses?.pendingModifyStatus ?? null
  const sltpSeenAt = seenAt(sltp)
  const pendingSeenAt = seenAt(pendingChange)
  const lines = useMemo(
    () =>
      decorateTradeLines(merged.lines, {
        accountKey,
        snap,
        symbol,
        sltp,
        sltpSeenAt,
        pendingChange,
        pendingSeenAt,
        canClose: live,
        canChangeLevels: live,
        canCancel: live,
        canChangePending: live,
        perUnit,
        now: Date.now(),
      }),
    [merged.lines, accountKey, snap, symbol, sltp, sltpSeenAt, pendingChange, pendingSeenAt, live, perUnit],
  )

  // A new list only when its content changed, or when a change of one of its tickets settled
  // (a refused drag goes back to the levels it had).
  const sent = useRef<{ lines: readonly TradeLine[]; sltp: object | null; pending: object | null }>({ lines: [], sltp: null, pending: null })
  useEffect(() => {
    const s = sent.current
    if (sameTradeLines(s.lines, lines) && s.sltp === sltp && s.pending === pendingChange) return
    sent.current = { lines, sltp, pending: pendingChange }
    engine.setTradeLines(lines)
  }, [engine, lines, sltp, pendingChange])
  useEffect(
    () => () => {
      sent.current = { lines: [], sltp: null, pending: null }
      engine.setTradeLines([])
    },
    [engine],
  )

  // The risk settings' display options.
  const info = settings.basicInfo
  useEffect(() => {
    engine.kvInfo = info
    engine.requestDraw()
  }, [engine, info])

  // What the callbacks read at each call.
  const now = useRef({ state, lines, actions, live, snap })
  now.current = { state, lines, actions, live, snap }

  useEffect(() => {
    const pendingOrder = (deal: number) => {
      const o = now.current.snap?.snapshot.orders.find((x) => x.ticket === deal)
      return o && pendingKindOfType(o.type) ? o : null
    }
    const onTradeLevel = (deal: number, level: 'sl' | 'tp', price: number): boolean => {
      const cur = now.current
      const order = pendingOrder(deal)
      if (order) {
        if (!cur.live || !cur.actions) return false
        const drawn = engine.tradeLinesShown().find((l) => l.deal === deal)
        const levels = engine.tradeLevelsShown().find((l) => l.deal === deal)
        const other = level === 'sl' ? (levels?.tp ?? order.tp) : (levels?.sl ?? order.sl)
        void cur.actions.modifyPending(deal, drawn?.price ?? order.price, level === 'sl' ? price : other, level === 'tp' ? price : other)
        return true
      }
      if (!cur.live || !cur.actions) return false
      const line = cur.lines.find((l) => l.deal === deal && !l.pending)
      if (!line) return false
      const check = checkPositionAction(cur.state, line)
      if ('code' in check) {
        setSltpError({ deal, code: check.code })
        return false
      }
      setSltpError(null)
      const p: LivePosition = check.position
      void cur.actions.modifySltp(p.ticket, level === 'sl' ? price : p.sl, level === 'tp' ? price : p.tp)
      return true
    }
    const onPendingMove = (deal: number, entry: number, sl: number, tp: number): boolean => {
      const cur = now.current
      if (!pendingOrder(deal) || !cur.live || !cur.actions) return false
      void cur.actions.modifyPending(deal, entry, sl, tp)
      return true
    }
    engine.onTradeLevel = onTradeLevel
    engine.onPendingMove = onPendingMove
    return () => {
      if (engine.onTradeLevel === onTradeLevel) engine.onTradeLevel = null
      if (engine.onPendingMove === onPendingMove) engine.onPendingMove = null
    }
  }, [engine])

  // Label boxes: followed frame by frame only while some action is offered.
  const [boxes, setBoxes] = useState<readonly Box[]>(NO_BOXES)
  useEffect(() => {
    if (!live) {
      setBoxes(NO_BOXES)
      return
    }
    return followLabelBoxes(engine, setBoxes)
  }, [engine, live])

  // Close buttons in hold mode: the engine draws the hold on the held line's label.
  const holds = useHoldButtons<number>(hold, { hint: 'close' })
  const held = useRef<number | null>(null)
  useEffect(() => {
    const prev = held.current
    if (prev !== null && prev !== holds.holdingKey) engine.setTradeHold(prev, null)
    held.current = holds.holdingKey
    if (holds.holdingKey !== null && holds.holdingSince !== null) {
      const start = performance.now() - (Date.now() - holds.holdingSince)
      engine.setTradeHold(holds.holdingKey, start)
    }
  }, [engine, holds.holdingKey, holds.holdingSince])
  useEffect(
    () => () => {
      if (held.current !== null) engine.setTradeHold(held.current, null)
    },
    [engine],
  )

  // Closed-trade markers of the pane's symbol, while history on the chart is on.
  const markers = useMemo(() => (history ? buildTradeMarkers(history) : null), [history])
  const liveContext = pane.feed?.context.key ?? null
  const shownMarkers = (info.showHistoryOnChart && markers && symbol ? markers.get(symbol) : undefined) ?? null
  const engineContext = useEngineContextKey(engine)
  useEffect(() => {
    engine.setClosedTradeMarkers(shownMarkers && liveContext !== null && engineContext === liveContext ? shownMarkers : [])
  }, [engine, shownMarkers, liveContext, engineContext])
  const details = useRef<((m: ChartClosedTrade) => void) | undefined>(undefined)
  details.current = (m) => (trading.onHistoryDetails ? trading.onHistoryDetails(m) : openedMarkers.set({ engine, marker: m, history: history! }))
  const markerList = useRef(shownMarkers)
  markerList.current = shownMarkers
  useEffect(() => {
    const onClick = (id: string) => {
      const m = markerList.current?.find((x) => x.id === id)
      if (m) details.current?.(m)
    }
    engine.onClosedTradeClick = onClick
    return () => {
      if (engine.onClosedTradeClick === onClick) engine.onClosedTradeClick = null
      engine.setClosedTradeMarkers([])
    }
  }, [engine])

  // Each recorded fill asks for the history and an early snapshot.
  const fillCount = useRef(fills.length)
  const onFill = useRef(trading.onFill)
  onFill.current = trading.onFill
  useEffect(() => {
    if (fills.length > fillCount.current) onFill.current?.()
    fillCount.current = fills.length
  }, [fills])

  if (!live) return null
  const acts = actions

  const byDeal = new Map(lines.map((l) => [l.deal, l]))
  const close = (line: TradeLine) => {
    const check = checkPositionAction(now.current.state, line)
    if ('code' in check) {
      setCloseError({ deal: line.deal, code: check.code })
      return
    }
    setCloseError(null)
    void acts.closePosition(check.position.ticket)
  }
  const removeLevel = (deal: number, level: 'sl' | 'tp') => engine.onTradeLevel?.(deal, level, 0)
  const volumeText = (v: number) => locale.fixed(v, Math.min(8, (String(v).split('.')[1] ?? '').length))

  const buttons = []
  const texts: { key: string; box: Box; status: LabelStatus; down: number }[] = []
  for (const box of boxes) {
    const line = byDeal.get(box.deal)
    if (!line) continue
    const n = line.position ?? line.deal
    const style = { left: box.closeX, top: box.y, width: Math.max(0, box.x + box.w - box.closeX), height: box.h }
    const id = box.deal + (box.level ?? '')
    if (box.level) {
      const label = line.pending
        ? (box.level === 'sl' ? PENDING_LABEL_TEXT.removeSl : PENDING_LABEL_TEXT.removeTp)(line.deal)
        : (box.level === 'sl' ? t.removeSl : t.removeTp)(n)
      const level = box.level
      buttons.push(
        <button key={id} type="button" className="kvt-label-button" style={style} aria-label={label} title={label} {...withKeep({ onClick: () => removeLevel(box.deal, level) })} />,
      )
      continue
    }
    if (line.pending) {
      buttons.push(
        <button
          key={id}
          type="button"
          className="kvt-label-button"
          style={style}
          aria-label={t.cancelLabel(line.deal)}
          title={t.cancelTitle}
          {...withKeep({ onClick: () => void acts.cancelOrder(line.deal) })}
        />,
      )
      const status = pendingStatusText(t, statuses.pendingModifyStatus, statuses.cancelStatus, accountKey, line.deal)
      if (status) texts.push({ key: id + 'p', box, status, down: 0 })
    } else {
      buttons.push(
        <button
          key={id}
          type="button"
          className="kvt-label-button"
          data-holding={holds.holdingKey === line.deal || undefined}
          style={style}
          aria-label={t.closeLabel(n)}
          title={t.closeTitle}
          {...withKeep(holds.bind(line.deal, () => close(line)))}
        />,
      )
      const closeText = line.position !== null ? closeStatusText(t, closeStatus, closeError, accountKey, line.position, volumeText) : null
      const sltpText = line.position !== null ? sltpStatusText(t, sltp, sltpError, accountKey, line.position) : null
      if (closeText) texts.push({ key: id + 'c', box, status: closeText, down: 0 })
      if (sltpText) texts.push({ key: id + 's', box, status: sltpText, down: closeText ? 22 : 0 })
    }
  }

  return (
    <div className="kvt-trade-layer" data-trade-deals={lines.map((l) => l.deal).join(' ')}>
      {buttons}
      {texts.map(({ key: k, box, status, down }) => (
        <div
          key={k}
          className={'kvt-label-status is-' + status.tone}
          role={status.tone === 'info' ? 'status' : 'alert'}
          style={{ right: `calc(100% - ${box.x + box.w}px)`, top: box.y + box.h + 2 + down }}
        >
          {status.text}
        </div>
      ))}
    </div>
  )
}

/** The engine's context key, followed after every change. */
function useEngineContextKey(engine: ChartEngine): string | null {
  const [keyNow, setKey] = useState(() => engine.contextKey())
  useEffect(() => {
    const read = () => setKey(engine.contextKey())
    read()
    return engine.subscribe(read)
  }, [engine])
  return keyNow
}

export { loadedHistory } from './loadedHistory'

/** The closed trade a marker click opened, with the pane's engine it was clicked on. */
const openedMarkers = createStore<{ engine: ChartEngine; marker: ChartClosedTrade; history: TradeHistory } | null>(() => null)

/** The journal drawer of a clicked marker, in the workspace whose active pane it was clicked on. */
function MarkerDrawer({ ctx, trading }: { ctx: WorkspaceSlotContext; trading: ChartTrading }) {
  const locale = useLocale()
  const opened = useStore(openedMarkers)
  const history = trading.history
  if (!opened || opened.engine !== ctx.engine || !history || opened.history.account.login !== history.account.login) return null
  const { marker } = opened
  return (
    <div dir={locale.dir}>
      <TradeDrawer
        trade={marker.trade}
        number={marker.number}
        login={history.account.login}
        server={history.account.server}
        currency={history.currency}
        reward={marker.reward}
        onClose={() => openedMarkers.set(null)}
        active={ctx.visible}
      />
    </div>
  )
}

/** The workspace places the pane's trades fill. */
export function chartTradingSlots(trading: ChartTrading) {
  return {
    paneOverlay: (pane: PaneSlotContext) => (pane.live ? <PaneTrades pane={pane} trading={trading} /> : null),
    overlays: (ctx: WorkspaceSlotContext) => (ctx.live && !trading.onHistoryDetails ? <MarkerDrawer ctx={ctx} trading={trading} /> : null),
  }
}
