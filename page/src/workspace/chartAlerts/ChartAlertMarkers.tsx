// The active account's alerts on a live chart: a bell marker per visible rule, moved by dragging
// along its axis or with the arrow keys, and a small toolbar for its tone, play count and removal.
// Every change goes to the alert store as a patch; a refusal shows its text and changes nothing.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type SyntheticEvent } from 'react'
import { ALERT_TONES, previewAlertTone, type AlertTone, type ChartAlertRule, type ChartAlertsHandle } from '../../alerts/index'
import type { ChartEngine, ProjectedMarker } from '../../chart-engine/index'
import { Icon, cx } from '../../frame/kit'
import { useDictionary } from '../../i18n/context'
import { brokerOffsetStore } from '../../market/index'
import { AnchoredPopover, MenuItem, chartShellOf, anchorBelow, type Anchor } from '../kit'
import { alertTiming, type PaneAlertScope } from '../pane/paneModel'
import { CHART_ALERT_TEXT, type ChartAlertText } from './chartAlertText'
import { dragMoved, editBound, nudgeSteps } from './markerModel'
import './chartAlerts.css'

const stop = (e: SyntheticEvent) => e.stopPropagation()
const shield = { onWheel: stop, onContextMenu: (e: SyntheticEvent) => (e.preventDefault(), e.stopPropagation()), onDoubleClick: stop, onMouseDown: stop }

export interface ChartAlertMarkersProps {
  readonly engine: ChartEngine
  readonly scope: PaneAlertScope
  readonly rules: readonly ChartAlertRule[]
  readonly alerts: ChartAlertsHandle
}

function boundOf(rule: ChartAlertRule, scope: PaneAlertScope): number | null {
  const o = brokerOffsetStore.get()
  const offsetMs = o.activeKey === scope.offsetKey ? o.offsetMs : null
  const now = Date.now()
  const timing = alertTiming(scope.data, scope.timeframe, now, offsetMs)
  return editBound(rule, { currentCandleTimeMs: timing.currentCandleTimeMs, offsetMs, now })
}

function markerKey(list: readonly ProjectedMarker[]): string {
  return list.map((m) => [m.x, m.y, m.infoLeft, m.infoY, m.infoWidth].map((v) => Math.round(v * 10)).join(',')).join(';')
}

interface Drag {
  readonly id: string
  readonly pointer: number
  readonly start: number
  readonly offset: number
  moved: boolean
  preview: ProjectedMarker | null
  target: number | null
}

export function ChartAlertMarkers({ engine, scope, rules, alerts }: ChartAlertMarkersProps) {
  const t = useDictionary(CHART_ALERT_TEXT)
  const own = engine.contextKey() === scope.key
  const rulesRef = useRef(rules)
  rulesRef.current = rules
  const [projected, setProjected] = useState<readonly ProjectedMarker[]>([])
  const lastKey = useRef('')
  const [drag, setDrag] = useState<Drag | null>(null)
  const dragRef = useRef<Drag | null>(null)
  dragRef.current = drag
  const [editing, setEditing] = useState<string | null>(null)
  const suppressClick = useRef(false)
  const [refused, setRefused] = useState(false)
  const layer = useRef<HTMLDivElement | null>(null)

  // Projected on every frame; rendered only when a marker or its tag moved.
  useEffect(() => {
    // New rules are projected afresh, even where nothing moved.
    lastKey.current = ''
    const project = () => {
      const list = engine.contextKey() === scope.key ? engine.projectAlertMarkers(rulesRef.current) : []
      const key = markerKey(list)
      if (key === lastKey.current) return
      lastKey.current = key
      setProjected(list)
    }
    project()
    const off = engine.onFrame(project)
    return off
  }, [engine, scope.key, rules])

  // An editor closes when its rule leaves the list.
  useEffect(() => {
    if (editing && !rules.some((r) => r.id === editing)) setEditing(null)
  }, [rules, editing])
  useEffect(() => {
    if (!own) setEditing(null)
  }, [own])

  const ruleOf = (m: ProjectedMarker) => m.marker as ChartAlertRule
  const label = (r: ChartAlertRule) =>
    t.alert + ': ' + (r.kind === 'price' ? t.price : t.time) + ' · ' + (r.alertName ? r.alertName + ' · ' : '') + r.symbol + ' · ' + engine.alertCoordinateText({ kind: r.kind, target: r.target })

  const write = (rule: ChartAlertRule, patch: Partial<Pick<ChartAlertRule, 'target' | 'sound' | 'repeats'>>): boolean => {
    if (engine.contextKey() !== scope.key) return false
    return alerts.update(rule.id, patch, rule)
  }

  const onDown = (e: ReactPointerEvent<HTMLButtonElement>, m: ProjectedMarker) => {
    e.stopPropagation()
    const rule = ruleOf(m)
    if (e.button !== 0 || dragRef.current || boundOf(rule, scope) === null) return
    try {
      e.currentTarget.setPointerCapture(e.pointerId)
    } catch {
      return
    }
    const along = rule.kind === 'price' ? e.clientY : e.clientX
    const box = layer.current?.getBoundingClientRect()
    const local = rule.kind === 'price' ? e.clientY - (box?.top ?? 0) : e.clientX - (box?.left ?? 0)
    const point = rule.kind === 'price' ? m.y : m.x
    setDrag({ id: rule.id, pointer: e.pointerId, start: along, offset: local - point, moved: false, preview: null, target: null })
  }
  const onMove = (e: ReactPointerEvent<HTMLButtonElement>) => {
    const d = dragRef.current
    if (!d || d.pointer !== e.pointerId) return
    const rule = rules.find((r) => r.id === d.id)
    const bound = rule ? boundOf(rule, scope) : null
    if (!rule || bound === null) return
    const along = rule.kind === 'price' ? e.clientY : e.clientX
    if (!d.moved && !dragMoved(along - d.start)) return
    const box = layer.current?.getBoundingClientRect()
    const local = rule.kind === 'price' ? e.clientY - (box?.top ?? 0) : e.clientX - (box?.left ?? 0)
    const at = engine.alertDragAt(rule.kind, local - d.offset, bound)
    if (!d.moved) setEditing(rule.id)
    const preview = at ? engine.projectAlertMarker({ ...rule, target: at.target } as ChartAlertRule, at.pixel) : d.preview
    setDrag({ ...d, moved: true, target: at ? at.target : d.target, preview })
  }
  const endDrag = (commit: boolean) => {
    const d = dragRef.current
    setDrag(null)
    if (!d) return
    if (d.moved) suppressClick.current = true
    const rule = rules.find((r) => r.id === d.id)
    if (commit && d.moved && rule && d.target !== null && d.target !== rule.target) {
      if (!write(rule, { target: d.target })) setRefused(true)
    }
  }
  useEffect(() => {
    if (!drag) return
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape' && !e.isComposing) endDrag(false)
    }
    const onBlur = () => endDrag(false)
    window.addEventListener('keydown', onKey, true)
    window.addEventListener('blur', onBlur)
    return () => {
      window.removeEventListener('keydown', onKey, true)
      window.removeEventListener('blur', onBlur)
    }
  })

  useEffect(() => setRefused(false), [editing])

  const onKey = (e: KeyboardEvent<HTMLButtonElement>, rule: ChartAlertRule) => {
    if (dragRef.current || e.altKey || e.ctrlKey || e.metaKey) return
    const steps = nudgeSteps(rule.kind, e.key)
    if (steps === 0) return
    e.preventDefault()
    e.stopPropagation()
    const bound = boundOf(rule, scope)
    if (bound === null) return
    const next = engine.nudgeAlertTarget(rule, steps, bound)
    if (next !== null && next !== rule.target && !write(rule, { target: next })) setRefused(true)
  }

  if (!own) return null
  const editRule = editing ? rules.find((r) => r.id === editing) : undefined
  const editMarker = editRule ? projected.find((m) => ruleOf(m).id === editRule.id) : undefined
  return (
    <div ref={layer} className="kvw-alert-layer" dir="ltr">
      {projected.map((m) => {
        const rule = ruleOf(m)
        const shown = drag?.id === rule.id && drag.preview ? drag.preview : m
        const target = drag?.id === rule.id && drag.target !== null ? drag.target : rule.target
        return (
          <div key={rule.id} className="kvw-alert-marker-wrap">
            <button
              type="button"
              className={cx('kvw-alert-marker', 'is-' + rule.kind, drag?.id === rule.id && drag.moved && 'is-dragging', editing === rule.id && 'is-open')}
              style={{ left: shown.x, top: shown.y }}
              aria-label={label(rule)}
              aria-keyshortcuts={rule.kind === 'price' ? 'ArrowUp ArrowDown' : 'ArrowLeft ArrowRight'}
              data-alert-id={rule.id}
              onPointerDown={(e) => onDown(e, m)}
              onPointerMove={onMove}
              onPointerUp={() => endDrag(true)}
              onPointerCancel={() => endDrag(false)}
              onLostPointerCapture={() => {
                if (dragRef.current) endDrag(dragRef.current.moved)
              }}
              onClick={() => {
                if (suppressClick.current) {
                  suppressClick.current = false
                  return
                }
                setEditing((id) => (id === rule.id ? null : rule.id))
              }}
              onKeyDown={(e) => onKey(e, rule)}
              {...shield}
            >
              <Icon className="kvw-alert-bell">
                <path d="M6 16V11a6 6 0 0112 0v5l2 2H4zM10 20a2 2 0 004 0" />
              </Icon>
            </button>
            <span className={cx('kvw-alert-tag', 'is-' + rule.kind)} style={{ left: shown.infoLeft, top: shown.infoY, minWidth: shown.infoWidth }} aria-hidden="true">
              {engine.alertCoordinateText({ kind: rule.kind, target })}
            </span>
          </div>
        )
      })}
      {editRule && editMarker ? (
        <ChartAlertToolbar
          text={t}
          rule={editRule}
          marker={editMarker}
          refused={refused}
          onTone={(tone) => {
            previewAlertTone(tone, editRule.volume ?? 100)
            if (!write(editRule, { sound: tone })) setRefused(true)
          }}
          onRepeats={(n) => {
            if (!write(editRule, { repeats: n })) setRefused(true)
          }}
          onDelete={() => {
            if (engine.contextKey() === scope.key && alerts.remove(editRule.id)) setEditing(null)
            else setRefused(true)
          }}
          onClose={() => setEditing(null)}
        />
      ) : null}
    </div>
  )
}

interface ToolbarProps {
  readonly text: ChartAlertText
  readonly rule: ChartAlertRule
  readonly marker: ProjectedMarker
  readonly refused: boolean
  readonly onTone: (tone: AlertTone) => void
  readonly onRepeats: (n: number) => void
  readonly onDelete: () => void
  readonly onClose: () => void
}

/** The alert's toolbar, 16 px above its marker (below it when there is no room), inside the chart. */
function ChartAlertToolbar({ text: t, rule, marker, refused, onTone, onRepeats, onDelete, onClose }: ToolbarProps) {
  const bar = useRef<HTMLDivElement | null>(null)
  const [menu, setMenu] = useState<{ kind: 'tone' | 'count'; anchor: Anchor; owner: HTMLElement; host: HTMLElement } | null>(null)
  const [size, setSize] = useState({ w: 0, h: 0, cw: 0 })
  useEffect(() => {
    const el = bar.current
    const chart = el?.closest<HTMLElement>('.kvw-chart')
    if (el && chart) setSize({ w: el.offsetWidth, h: el.offsetHeight, cw: chart.clientWidth })
  }, [refused])
  // Closes on a press outside the bar, its menus and its marker.
  useEffect(() => {
    const onDown = (e: PointerEvent) => {
      const target = e.target as Element | null
      if (!target || bar.current?.contains(target) || target.closest?.('.kvw-pop') || target.closest?.('[data-alert-id="' + CSS.escape(rule.id) + '"]')) return
      onClose()
    }
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape' && !menu) onClose()
    }
    document.addEventListener('pointerdown', onDown, true)
    document.addEventListener('keydown', onKey)
    return () => {
      document.removeEventListener('pointerdown', onDown, true)
      document.removeEventListener('keydown', onKey)
    }
  }, [rule.id, onClose, menu])
  const above = marker.y - 16 - size.h
  const top = above >= 4 ? above : marker.y + 16
  const left = Math.max(4, Math.min(size.cw - size.w - 4, marker.x - size.w / 2))
  const open = (kind: 'tone' | 'count', el: HTMLElement) => {
    if (menu?.kind === kind) {
      setMenu(null)
      return
    }
    const host = chartShellOf(el)
    if (host) setMenu({ kind, anchor: anchorBelow(host, el), owner: el, host })
  }
  const toneName = t.tones[rule.sound]
  const onArrows = (e: KeyboardEvent<HTMLDivElement>) => {
    const buttons = [...(bar.current?.querySelectorAll<HTMLButtonElement>('button:not(:disabled)') ?? [])]
    const i = buttons.indexOf(document.activeElement as HTMLButtonElement)
    const next = e.key === 'ArrowRight' ? i + 1 : e.key === 'ArrowLeft' ? i - 1 : e.key === 'Home' ? 0 : e.key === 'End' ? buttons.length - 1 : null
    if (next === null || i < 0) return
    e.preventDefault()
    buttons[(next + buttons.length) % buttons.length]?.focus()
  }
  return (
    <div
      ref={bar}
      className="kvw-alert-toolbar"
      role="toolbar"
      aria-label={t.controls}
      style={{ left, top }}
      onKeyDown={onArrows}
      onPointerDown={stop}
      onKeyUp={stop}
      {...shield}
    >
      <button
        type="button"
        className="kvw-alert-tb-button"
        aria-label={t.tone + ': ' + toneName}
        title={t.tone + ': ' + toneName}
        aria-haspopup="menu"
        aria-expanded={menu?.kind === 'tone'}
        onClick={(e) => open('tone', e.currentTarget)}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            e.preventDefault()
            open('tone', e.currentTarget)
          }
        }}
      >
        <Icon className="kvw-alert-tb-icon">
          <path d={rule.sound === 'silent' ? 'M4 10h4l5-4v12l-5-4H4zM17 9l4 6M21 9l-4 6' : 'M4 10h4l5-4v12l-5-4H4zM16 9a4 4 0 010 6M18.5 6.5a8 8 0 010 11'} />
        </Icon>
      </button>
      <button
        type="button"
        className="kvw-alert-tb-button"
        aria-label={t.playCount + ': ' + rule.repeats}
        title={t.playCount + ': ' + rule.repeats}
        aria-haspopup="menu"
        aria-expanded={menu?.kind === 'count'}
        onClick={(e) => open('count', e.currentTarget)}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            e.preventDefault()
            open('count', e.currentTarget)
          }
        }}
      >
        ×{rule.repeats}
      </button>
      <button type="button" className="kvw-alert-tb-button is-danger" aria-label={t.deleteAlert} title={t.deleteAlert} onClick={onDelete}>
        <Icon className="kvw-alert-tb-icon">
          <path d="M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12" />
        </Icon>
      </button>
      {refused ? (
        <span className="kvw-alert-refused" role="alert">
          {t.refused}
        </span>
      ) : null}
      {menu ? (
        <AnchoredPopover
          anchor={menu.anchor}
          owner={menu.owner}
          host={menu.host}
          label={menu.kind === 'tone' ? t.tone : t.playCount}
          onClose={() => {
            menu.owner.focus()
            setMenu(null)
          }}
        >
          {menu.kind === 'tone'
            ? ALERT_TONES.map((tone) => (
                <MenuItem
                  key={tone}
                  label={t.tones[tone]}
                  radio
                  checked={tone === rule.sound}
                  onSelect={() => {
                    onTone(tone)
                    menu.owner.focus()
                    setMenu(null)
                  }}
                />
              ))
            : [1, 2, 3, 4, 5].map((n) => (
                <MenuItem
                  key={n}
                  label={String(n)}
                  radio
                  checked={n === rule.repeats}
                  onSelect={() => {
                    onRepeats(n)
                    menu.owner.focus()
                    setMenu(null)
                  }}
                />
              ))}
        </AnchoredPopover>
      ) : null}
    </div>
  )
}
