// The chart's right-click menu: for the selected drawing, for the indicator under the pointer, or
// for the chart itself with pending-order shortcuts, alert rows, view commands and clean-up.
import { useEffect, useRef, useState, type ReactNode } from 'react'
import { brokerOffsetStore } from '../../market/index'
import type { ChartEngine, EngineSnapshot, PendingKind } from '../../chart-engine/index'
import type { ChartAlertsHandle } from '../../alerts/index'
import { useDictionary, useLocale } from '../../i18n/context'
import { AnchoredPopover, MenuItem, MenuSeparator, chartShellOf, innerBox, pointAnchor, type Anchor } from '../kit'
import type { AlertTarget } from '../pane/paneModel'
import type { WorkspaceSlotContext } from '../page/slots'
import { TOOL_NAMES, toolNameOf } from '../text/toolNames'
import { ownTarget, priceRowEnabled, timeRowDelay, timeRowEnabled, type AlertRowInput } from './alertRows'
import { CHART_MENU_TEXT, type ChartMenuText } from './chartMenuText'
import { markCopied, paneCopied, paneScope } from './paneRegistry'

const NO_VALUE = '—'

/** The engine's tool sets that take text. */
export function isTextTool(engine: ChartEngine, type: string): boolean {
  const qz = engine.qz as Record<string, unknown>
  return [qz.TEXT_TOOLS, qz.LABEL_TOOLS].some((set) => set instanceof Set && set.has(type))
}

/** An element's chart shell, found once it is in the document. */
export function useShell(): [(el: HTMLElement | null) => void, HTMLElement | null] {
  const [shell, setShell] = useState<HTMLElement | null>(null)
  return [(el) => setShell(el ? chartShellOf(el) : null), shell]
}

export function ChartContextMenuSlot({ ctx }: { ctx: WorkspaceSlotContext }) {
  const [place, shell] = useShell()
  const menu = ctx.contextMenu
  const open = ctx.visible && ctx.popover === 'context' && menu !== null && menu.paneId === ctx.paneId
  return (
    <>
      <span ref={place} hidden />
      {open && shell ? <ChartContextMenu ctx={ctx} shell={shell} /> : null}
    </>
  )
}

function ChartContextMenu({ ctx, shell }: { ctx: WorkspaceSlotContext; shell: HTMLElement }) {
  const t = useDictionary(CHART_MENU_TEXT)
  const names = useDictionary(TOOL_NAMES)
  const { dir } = useLocale()
  const menu = ctx.contextMenu!
  const { engine, snapshot } = ctx
  // The anchor is fixed where the menu opened.
  const [anchor] = useState<Anchor>(() => pointAnchor(innerBox(shell), menu.request.clientX, menu.request.clientY))
  const close = () => ctx.openPopover(null)
  const run = (action: () => void) => () => {
    action()
    close()
  }
  if (!snapshot) return null
  let label = t.chartMenu
  let body: ReactNode
  const info = snapshot.selectedId !== null ? engine.drawingInfo(snapshot.selectedId) : null
  const indicatorUid = info ? null : engine.contextIndicator()
  const indicator = indicatorUid ? (snapshot.indicators.find((i) => i.uid === indicatorUid) ?? null) : null
  if (info) {
    label = t.drawing(toolNameOf(names, info.type, info.title))
    const locked = info.locked || snapshot.locked
    body = (
      <>
        <MenuItem label={t.settings} onSelect={run(() => ctx.openPanel({ kind: 'drawing', id: info.id }))} />
        {isTextTool(engine, info.type) ? <MenuItem label={t.editText} onSelect={run(() => ctx.openPanel({ kind: 'drawing', id: info.id, tab: 'text' }))} /> : null}
        <MenuSeparator />
        <MenuItem
          label={t.copy}
          hint="Ctrl+C"
          onSelect={run(() => {
            if (engine.copySelected()) markCopied(engine)
          })}
        />
        <MenuItem label={t.clone} hint="Ctrl+Drag" onSelect={run(() => engine.cloneSelected())} />
        <MenuSeparator />
        <MenuItem label={info.locked ? t.unlock : t.lock} onSelect={run(() => engine.setDrawingLocked(info.id, !info.locked))} />
        <MenuSeparator />
        <MenuItem label={t.removeDrawing} hint="Del" danger disabled={locked} onSelect={run(() => engine.removeSelected())} />
      </>
    )
  } else if (indicator) {
    label = engine.indicatorTitle(indicator)
    body = (
      <>
        <MenuItem label={t.settings} onSelect={run(() => ctx.openPanel({ kind: 'indicator', uid: indicator.uid }))} />
        <MenuSeparator />
        <MenuItem
          label={t.copy}
          onSelect={run(() => {
            engine.copyIndicator(indicator.uid)
            markCopied(engine)
          })}
        />
        <MenuItem label={indicator.visible === false ? t.show : t.hide} onSelect={run(() => engine.toggleIndicator(indicator.uid))} />
        <MenuSeparator />
        <MenuItem label={t.remove} danger onSelect={run(() => engine.removeIndicator(indicator.uid))} />
      </>
    )
  } else {
    body = <ChartRows ctx={ctx} text={t} target={menu.alertTarget} run={run} onClose={close} />
  }
  return (
    <AnchoredPopover anchor={anchor} owner={null} label={label} gap={4} host={shell} dir={dir} className="kvw-pop kvw-menu kvw-context-menu" onClose={close}>
      {body}
    </AnchoredPopover>
  )
}

interface ChartRowsProps {
  readonly ctx: WorkspaceSlotContext
  readonly text: ChartMenuText
  readonly target: AlertTarget | null
  readonly run: (action: () => void) => () => void
  readonly onClose: () => void
}

function ChartRows({ ctx, text: t, target, run, onClose }: ChartRowsProps) {
  const { engine } = ctx
  const snapshot = ctx.snapshot as EngineSnapshot
  // Read once, where the menu opened.
  const [pending] = useState(() => engine.contextPending())
  const [volume] = useState(() => engine.kvOrderVolume?.() ?? '')
  const drawingsHidden = snapshot.hidden && snapshot.hideMode !== 'indicators'
  return (
    <>
      {pending && pending.kinds.length > 0 ? (
        <>
          {pending.kinds.map((kind: PendingKind) => {
            const segments = [t.pending[kind], t.volume + volume, pending.priceText]
            return <MenuItem key={kind} label={segments.join(', ')} segments={segments} onSelect={run(() => engine.placeContextPending(kind))} />
          })}
          <MenuSeparator />
        </>
      ) : null}
      {ctx.chartAlerts ? (
        <>
          <AlertMenuRows engine={engine} alerts={ctx.chartAlerts} target={target} contextKey={ctx.feed?.context.key ?? null} text={t} onClose={onClose} />
          <MenuSeparator />
        </>
      ) : null}
      <MenuItem label={t.resetView} hint="Alt+R" onSelect={run(() => engine.resetView())} />
      <MenuItem label={t.paste} hint="Ctrl+V" disabled={!paneCopied(engine)} onSelect={run(() => engine.paste())} />
      <MenuItem label={t.autoScale} checked={snapshot.autoscale} onSelect={run(() => engine.toggleAutoscale())} />
      <MenuSeparator />
      <MenuItem
        label={drawingsHidden ? t.showDrawings : t.hideDrawings}
        onSelect={run(() => engine.setHidden(!drawingsHidden, 'drawings'))}
      />
      <MenuItem label={t.removeDrawings} danger disabled={snapshot.drawings === 0 || snapshot.locked} onSelect={run(() => engine.remove('drawings'))} />
      <MenuItem label={t.removeIndicators} danger disabled={snapshot.indicators.length === 0} onSelect={run(() => engine.remove('indicators'))} />
      <MenuSeparator />
      <MenuItem label={t.chartSettings} onSelect={run(() => ctx.openPanel({ kind: 'chartSettings' }))} />
    </>
  )
}

export interface AlertMenuRowsProps {
  readonly engine: ChartEngine
  readonly alerts: ChartAlertsHandle
  readonly target: AlertTarget | null
  /** The context key of the active pane's feed. */
  readonly contextKey: string | null
  readonly text: ChartMenuText
  readonly onClose: () => void
}

/** "Add price alert" and "Add time alert" with their values; a time row turns off once its time passes. */
export function AlertMenuRows({ engine, alerts, target, contextKey, text: t, onClose }: AlertMenuRowsProps) {
  const [, setTick] = useState(0)
  const scope = paneScope(engine)
  const offset = brokerOffsetStore.get()
  const offsetMs = scope && offset.activeKey === scope.offsetKey ? offset.offsetMs : null
  const input: AlertRowInput = { target, contextKey, offsetMs, now: Date.now() }
  const own = ownTarget(input)
  const priceOn = priceRowEnabled(input)
  const timeOn = timeRowEnabled(input)
  const delay = timeOn ? timeRowDelay(input) : null
  const inputRef = useRef(input)
  inputRef.current = input
  useEffect(() => {
    if (delay === null) return
    const timer = setTimeout(() => setTick((n) => n + 1), delay)
    return () => clearTimeout(timer)
  }, [delay])
  const priceText = own ? own.price.toFixed(Math.max(0, Math.min(10, own.digits))) : NO_VALUE
  const timeText = own && own.timeMs !== null ? engine.alertCoordinateText({ kind: 'time', target: own.timeMs }) || NO_VALUE : NO_VALUE
  const add = (kind: 'price' | 'time') => {
    const t0 = ownTarget(inputRef.current)
    if (!t0) return
    const value = kind === 'price' ? t0.price : t0.timeMs
    if (value === null) return
    alerts.add(kind, t0.symbol, value)
    onClose()
  }
  return (
    <>
      <MenuItem label={t.addPriceAlert + ', ' + priceText} segments={[t.addPriceAlert, priceText]} disabled={!priceOn} onSelect={() => add('price')} className="kvw-alert-row" />
      <MenuItem label={t.addTimeAlert + ', ' + timeText} segments={[t.addTimeAlert, timeText]} disabled={!timeOn} onSelect={() => add('time')} className="kvw-alert-row" />
    </>
  )
}
