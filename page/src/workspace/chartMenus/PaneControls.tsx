// The controls drawn over each chart: the corner button, the axis buttons and the buttons of the
// indicator panes with their minimised-panes bar. Each follows the engine frame by frame and
// renders only when what it shows changed; none of their pointer or wheel events reach the chart.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type SyntheticEvent } from 'react'
import { useEngineSnapshot, type ChartEngine, type EngineSnapshot, type PaneBox } from '../../chart-engine/index'
import { Icon, cx } from '../../frame/kit'
import { motionAllowed } from '../../frame/motion'
import { useDictionary, useLocale } from '../../i18n/context'
import { AnchoredPopover, MenuItem, MenuSeparator, SubmenuItem, chartShellOf, innerBox, focusQuietly, type Anchor } from '../kit'
import { SyncToggleItem } from '../menus/LayoutMenu'
import { SYNC_KEYS, type PaneSyncKey, type SyncValues } from '../model'
import { WORKSPACE_TEXT } from '../text/workspaceText'
import { CHART_MENU_TEXT, type ChartMenuText } from './chartMenuText'
import { dropTarget, ghostOffset, neighbour, settleOffset, SETTLE_MS } from './paneMove'

/** Keeps an event from the chart under the control. */
const stop = (e: SyntheticEvent) => e.stopPropagation()
const shield = { onPointerDown: stop, onWheel: stop, onDoubleClick: stop, onContextMenu: stop, onMouseDown: stop }

/** A value read from the engine every frame, re-rendered only when its key changes. */
function useFrameValue<T>(engine: ChartEngine, read: () => T, key: (v: T) => string): T {
  const [value, setValue] = useState(read)
  const last = useRef(key(value))
  const reader = useRef(read)
  reader.current = read
  useEffect(() => {
    const poll = () => {
      const v = reader.current()
      const k = key(v)
      if (k !== last.current) {
        last.current = k
        setValue(v)
      }
    }
    poll()
    const offFrame = engine.onFrame(poll)
    const offChange = engine.subscribe(poll)
    return () => {
      offFrame()
      offChange()
    }
    // `key` is a pure function of the value.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [engine])
  return value
}

function Glyph({ d }: { d: string }) {
  return (
    <Icon className="kvw-pc-icon">
      <path d={d} />
    </Icon>
  )
}

export interface PaneControlsProps {
  readonly engine: ChartEngine
  readonly onIndicatorSettings?: (uid: string, element: HTMLElement) => void
  /** The pane's own sync switches, for the corner menu. */
  readonly sync?: SyncValues | null
  readonly onSync?: ((key: PaneSyncKey, on: boolean) => void) | null
}

export function PaneControls({ engine, onIndicatorSettings, sync, onSync }: PaneControlsProps) {
  const t = useDictionary(CHART_MENU_TEXT)
  const snapshot = useEngineSnapshot(engine)
  return (
    <div className="kvw-pane-controls" dir="ltr">
      <AxisViewButtons engine={engine} snapshot={snapshot} text={t} />
      <ChartCornerMenu engine={engine} snapshot={snapshot} text={t} sync={sync ?? null} onSync={onSync ?? null} />
      <IndicatorPaneButtons engine={engine} text={t} onSettings={onIndicatorSettings} />
    </div>
  )
}

interface AxisState {
  readonly axisW: number
  readonly axisH: number
  readonly live: boolean
}

export function AxisViewButtons({ engine, snapshot, text: t }: { engine: ChartEngine; snapshot: EngineSnapshot | null; text: ChartMenuText }) {
  const axis = useFrameValue<AxisState>(
    engine,
    () => ({ ...engine.axisBox(), live: engine.atRealtime() }),
    (v) => v.axisW + '|' + v.axisH + '|' + v.live,
  )
  const auto = snapshot?.autoscale === true
  return (
    <>
      <button
        type="button"
        className={cx('kvw-axis-auto', auto && 'is-on')}
        style={{ right: 0, bottom: axis.axisH, width: axis.axisW }}
        aria-pressed={auto}
        aria-label={t.autoScale}
        title={t.autoScale}
        onClick={() => engine.toggleAutoscale()}
        {...shield}
      >
        A
      </button>
      <div className="kvw-axis-view" style={{ right: axis.axisW + 6, bottom: axis.axisH + 4 }}>
        {snapshot?.zoomed ? (
          <button type="button" className="kvw-axis-button" aria-label={t.zoomOut} title={t.zoomOut} onClick={() => engine.zoomOut()} {...shield}>
            <Glyph d="M10.5 17a6.5 6.5 0 100-13 6.5 6.5 0 000 13zM15.5 15.5L20 20M7.5 10.5h6" />
          </button>
        ) : null}
        {!axis.live ? (
          <button type="button" className="kvw-axis-button" aria-label={t.scrollLive} title={t.scrollLive} onClick={() => engine.scrollToRealtime()} {...shield}>
            <Glyph d="M6 6l6 6-6 6M13 6l6 6-6 6" />
          </button>
        ) : null}
      </div>
    </>
  )
}

export interface ChartCornerMenuProps {
  readonly engine: ChartEngine
  readonly snapshot: EngineSnapshot | null
  readonly text: ChartMenuText
  /** The pane's own sync switches; without them the menu holds auto scale only. */
  readonly sync?: SyncValues | null
  readonly onSync?: ((key: PaneSyncKey, on: boolean) => void) | null
}

export function ChartCornerMenu({ engine, snapshot, text: t, sync, onSync }: ChartCornerMenuProps) {
  const { dir } = useLocale()
  const keys = useDictionary(WORKSPACE_TEXT).layoutMenu.keys
  const box = useFrameValue(engine, () => engine.axisControlsBox(), (v) => v.axisW + '|' + v.axisH)
  const button = useRef<HTMLButtonElement | null>(null)
  const [anchor, setAnchor] = useState<Anchor | null>(null)
  const [host, setHost] = useState<HTMLElement | null>(null)
  const toggle = () => {
    if (anchor) {
      setAnchor(null)
      return
    }
    const el = button.current
    const chart = el?.closest<HTMLElement>('.kvw-chart')
    const shell = el ? chartShellOf(el) : null
    if (!el || !chart || !shell) return
    // Inside the plot area, above the corner.
    const s = innerBox(shell)
    const c = chart.getBoundingClientRect()
    const axis = engine.axisBox()
    const left = c.left - s.left + Math.max(0, c.width - axis.axisW)
    const top = c.top - s.top + Math.max(0, c.height - axis.axisH)
    setHost(shell)
    setAnchor({ left, top, above: top, width: c.left - s.left + c.width - axis.axisW, limit: top })
  }
  const close = (refocus: boolean) => {
    setAnchor(null)
    if (refocus) focusQuietly(button.current)
  }
  return (
    <>
      <button
        ref={button}
        type="button"
        className="kvw-corner-button"
        style={{ right: 0, bottom: 0, width: box.axisW, height: box.axisH }}
        aria-label={t.chartOptions}
        title={t.chartOptions}
        aria-haspopup="menu"
        aria-expanded={anchor !== null}
        onClick={toggle}
        {...shield}
      >
        <Glyph d="M5 12h.01M12 12h.01M19 12h.01" />
      </button>
      {anchor ? (
        <AnchoredPopover anchor={anchor} owner={button.current} host={host} label={t.chartOptions} dir={dir} onClose={() => close(false)}>
          <MenuItem
            label={t.autoScale}
            checked={snapshot?.autoscale === true}
            onSelect={() => {
              engine.toggleAutoscale()
              close(true)
            }}
          />
          {sync && onSync ? (
            <>
              <MenuSeparator />
              <SubmenuItem label={t.syncThisChart}>
                {SYNC_KEYS.map((key) => (
                  <SyncToggleItem key={key} label={keys[key].label} hint={keys[key].hint} on={sync[key]} onToggle={() => onSync(key, !sync[key])} />
                ))}
              </SubmenuItem>
            </>
          ) : null}
        </AnchoredPopover>
      ) : null}
    </>
  )
}

interface PanesState {
  readonly boxes: readonly PaneBox[]
  readonly minimized: readonly { uid: string; title: string }[]
  readonly fullscreen: string | null
  readonly axisW: number
  readonly axisH: number
}

function readPanes(engine: ChartEngine): PanesState {
  const axis = engine.axisBox()
  return { boxes: engine.paneBoxes(), minimized: engine.minimizedPanes(), fullscreen: engine.paneFullscreen(), axisW: axis.axisW, axisH: axis.axisH }
}

interface Move {
  readonly uid: string
  readonly pointer: number
  readonly startY: number
  readonly offset: number
  readonly target: string | null
  readonly lifted: boolean
  readonly settling: boolean
}

export function IndicatorPaneButtons({ engine, text: t, onSettings }: { engine: ChartEngine; text: ChartMenuText; onSettings?: (uid: string, element: HTMLElement) => void }) {
  const panes = useFrameValue(engine, () => readPanes(engine), (v) => JSON.stringify(v))
  const [move, setMove] = useState<Move | null>(null)
  const moveRef = useRef<Move | null>(null)
  moveRef.current = move
  const ghost = useRef<HTMLCanvasElement | null>(null)
  const settleTimer = useRef<ReturnType<typeof setTimeout> | null>(null)
  useEffect(
    () => () => {
      if (settleTimer.current) clearTimeout(settleTimer.current)
    },
    [],
  )
  const { boxes, minimized, fullscreen, axisW, axisH } = panes
  const grips = fullscreen === null && boxes.length > 1

  const copyStrip = (canvas: HTMLCanvasElement | null, box: PaneBox, chart: HTMLElement) => {
    const g = ghost.current
    if (!g || !canvas) return
    const sx = chart.clientWidth > 0 ? canvas.width / chart.clientWidth : 1
    const sy = chart.clientHeight > 0 ? canvas.height / chart.clientHeight : 1
    g.width = Math.max(1, Math.round(chart.clientWidth * sx))
    g.height = Math.max(1, Math.round(box.h * sy))
    g.style.width = chart.clientWidth + 'px'
    g.style.height = box.h + 'px'
    try {
      g.getContext('2d')?.drawImage(canvas, 0, Math.round(box.top * sy), g.width, g.height, 0, 0, g.width, g.height)
    } catch {
      // A canvas that cannot be read leaves the ghost blank.
    }
  }

  const onGripDown = (e: ReactPointerEvent<HTMLButtonElement>, box: PaneBox) => {
    e.stopPropagation()
    if (e.button !== 0 || !e.isPrimary || moveRef.current) return
    const chart = e.currentTarget.closest<HTMLElement>('.kvw-chart')
    e.currentTarget.setPointerCapture?.(e.pointerId)
    const next: Move = { uid: box.uid, pointer: e.pointerId, startY: e.clientY, offset: 0, target: null, lifted: false, settling: false }
    setMove(next)
    requestAnimationFrame(() => {
      if (chart) copyStrip(chart.querySelector('canvas'), box, chart)
      setMove((m) => (m && m.uid === box.uid ? { ...m, lifted: true } : m))
    })
  }
  const movedBox = move ? (boxes.find((b) => b.uid === move.uid) ?? null) : null
  const onGripMove = (e: ReactPointerEvent<HTMLButtonElement>) => {
    const m = moveRef.current
    if (!m || m.pointer !== e.pointerId || m.settling || !movedBox) return
    const offset = ghostOffset(boxes, movedBox, e.clientY - m.startY)
    const target = dropTarget(boxes, movedBox, movedBox.top + (e.clientY - m.startY) + movedBox.h / 2)
    setMove({ ...m, offset, target: target?.uid ?? null })
  }
  const finish = (uid: string, target: string | null) => {
    if (settleTimer.current) clearTimeout(settleTimer.current)
    settleTimer.current = null
    setMove(null)
    if (target) engine.movePane(uid, target)
  }
  const onGripUp = (e: ReactPointerEvent<HTMLButtonElement>) => {
    const m = moveRef.current
    if (!m || m.pointer !== e.pointerId || m.settling) return
    const target = m.target ? boxes.find((b) => b.uid === m.target) : null
    if (!target || !movedBox) {
      setMove(null)
      return
    }
    const final = settleOffset(movedBox, target)
    if (!motionAllowed(e.currentTarget) || Math.abs(final - m.offset) <= 0.5) {
      finish(m.uid, target.uid)
      return
    }
    setMove({ ...m, offset: final, settling: true })
    settleTimer.current = setTimeout(() => finish(m.uid, target.uid), SETTLE_MS)
  }
  const onGripCancel = () => {
    if (moveRef.current && !moveRef.current.settling) setMove(null)
  }
  const onGripKey = (e: KeyboardEvent<HTMLButtonElement>, uid: string) => {
    if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return
    e.preventDefault()
    e.stopPropagation()
    const n = neighbour(boxes, uid, e.key === 'ArrowUp' ? -1 : 1)
    if (n) engine.movePane(uid, n.uid)
  }

  return (
    <>
      {boxes.map((box) => {
        const full = fullscreen === box.uid
        return (
          <div
            key={box.uid}
            className={cx('kvw-ipane', move?.target === box.uid && 'is-drop', move?.uid === box.uid && 'is-origin')}
            role="group"
            aria-label={box.title}
            style={{ top: box.top + 4, right: axisW + 6 }}
            {...shield}
          >
            {grips ? (
              <button
                type="button"
                className="kvw-ipane-button kvw-ipane-grip"
                aria-label={t.movePane}
                title={t.movePane}
                onPointerDown={(e) => onGripDown(e, box)}
                onPointerMove={onGripMove}
                onPointerUp={onGripUp}
                onPointerCancel={onGripCancel}
                onKeyDown={(e) => onGripKey(e, box.uid)}
              >
                <Glyph d="M9 6h.01M15 6h.01M9 12h.01M15 12h.01M9 18h.01M15 18h.01" />
              </button>
            ) : null}
            <button
              type="button"
              className="kvw-ipane-button"
              aria-label={t.indicatorSettings}
              title={t.indicatorSettings}
              disabled={!onSettings}
              onClick={(e) => onSettings?.(box.uid, e.currentTarget)}
            >
              <Glyph d="M12 15a3 3 0 100-6 3 3 0 000 6zM19 12l2-1-1-3-2 .3-1.5-1.5.3-2-3-1-1 2h-2l-1-2-3 1 .3 2L5.6 7.3 3.6 7l-1 3 2 1v2l-2 1 1 3 2-.3 1.5 1.5-.3 2 3 1 1-2h2l1 2 3-1-.3-2 1.5-1.5 2 .3 1-3-2-1z" />
            </button>
            <button type="button" className="kvw-ipane-button" aria-label={t.duplicate} title={t.duplicate} onClick={() => engine.duplicateIndicator(box.uid)}>
              <Glyph d="M8 8h11v11H8zM5 16V5h11" />
            </button>
            <button
              type="button"
              className="kvw-ipane-button"
              aria-pressed={full}
              aria-label={full ? t.exitFullScreen : t.fullScreen}
              title={full ? t.exitFullScreen : t.fullScreen}
              onClick={() => engine.setPaneFullscreen(full ? null : box.uid)}
            >
              <Glyph d={full ? 'M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5' : 'M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5'} />
            </button>
            <button type="button" className="kvw-ipane-button" aria-label={t.minimize} title={t.minimize} onClick={() => engine.setPaneMinimized(box.uid, true)}>
              <Glyph d="M5 12h14" />
            </button>
            <button type="button" className="kvw-ipane-button is-danger" aria-label={t.removeIndicator} title={t.removeIndicator} onClick={() => engine.removeIndicator(box.uid)}>
              <Glyph d="M6 6l12 12M18 6L6 18" />
            </button>
          </div>
        )
      })}
      {move && movedBox ? (
        <canvas
          ref={ghost}
          className={cx('kvw-ipane-ghost', move.lifted && 'is-lifted', move.settling && 'is-settling')}
          style={{ top: movedBox.top, transform: 'translateY(' + move.offset + 'px)' }}
          aria-hidden="true"
          onTransitionEnd={() => {
            if (move.settling && move.target) finish(move.uid, move.target)
          }}
        />
      ) : null}
      {fullscreen === null && minimized.length > 0 ? (
        <div className="kvw-min-bar" role="group" aria-label={t.minimized} style={{ bottom: axisH + 4, maxWidth: `calc(100% - ${axisW + 140}px)` }} {...shield}>
          {minimized.map((m) => (
            <button key={m.uid} type="button" className="kvw-min-chip" aria-label={t.restore(m.title)} title={t.restore(m.title)} onClick={() => engine.setPaneMinimized(m.uid, false)}>
              {m.title}
            </button>
          ))}
        </div>
      ) : null}
    </>
  )
}
