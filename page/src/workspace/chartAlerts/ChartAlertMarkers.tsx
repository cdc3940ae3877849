// The active account's alerts on a live chart: a bell marker per visible rule, moved by dragging
// along its axis or with the arrow keys, a hover crosshair, and one editor at a time (the alert
// toolbar or the alert settings dialog). Every change goes to the alert store as a patch; a
// refusal shows its text and changes nothing.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react'
import { alertSoundPatch, previewAlertTone, type ChartAlertPatch, type ChartAlertRule, type ChartAlertsHandle } from '../../alerts/index'
import type { AlertDrag, ChartEngine, ProjectedMarker } from '../../chart-engine/index'
import { Icon, cx } from '../../frame/kit'
import { useDictionary } from '../../i18n/context'
import { brokerOffsetStore } from '../../market/index'
import { focusQuietly, type Point } from '../kit'
import { alertTiming, type PaneAlertScope } from '../pane/paneModel'
import { AlertSoundTemplateMenu } from './AlertSoundTemplateMenu'
import { ChartAlertSettingsDialog } from './ChartAlertSettingsDialog'
import { ChartAlertToolbar } from './ChartAlertToolbar'
import { CHART_ALERT_TEXT } from './chartAlertText'
import { keepFromChart } from './shield'
import { dragMoved, editBound, hoverHolds, nudgeSteps } from './markerModel'
import type { SoundTemplatesSlot } from './soundTemplateSlot'
import './chartAlerts.css'

const shield = { onWheel: keepFromChart.onWheel, onContextMenu: keepFromChart.onContextMenu, onMouseDown: keepFromChart.onMouseDown }

export interface ChartAlertMarkersProps {
  readonly engine: ChartEngine
  readonly scope: PaneAlertScope
  readonly rules: readonly ChartAlertRule[]
  readonly alerts: ChartAlertsHandle
  /** The alert sound template menu of the toolbar and the dialog (default: the page's templates). */
  readonly soundTemplates?: SoundTemplatesSlot
}

const pageSoundTemplates: SoundTemplatesSlot = (props) => <AlertSoundTemplateMenu {...props} />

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
  readonly moved: boolean
  readonly preview: ProjectedMarker | null
  readonly target: number | null
}

/** The open editor: which rule, which kind, and where the dialog hangs. */
interface Editor {
  readonly id: string
  readonly kind: 'toolbar' | 'settings'
  readonly point: Point
}

/** A pointer sample waiting for the next animation frame. */
interface Sample {
  readonly id: string
  readonly x: number
  readonly y: number
}

const canHover = (e: ReactPointerEvent) => (e.pointerType === 'mouse' || e.pointerType === 'pen') && e.buttons === 0

export function ChartAlertMarkers({ engine, scope, rules, alerts, soundTemplates = pageSoundTemplates }: ChartAlertMarkersProps) {
  const t = useDictionary(CHART_ALERT_TEXT)
  const own = engine.contextKey() === scope.key
  const rulesRef = useRef(rules)
  rulesRef.current = rules
  const [projected, setProjected] = useState<readonly ProjectedMarker[]>([])
  const projectedRef = useRef(projected)
  projectedRef.current = projected
  const lastKey = useRef('')
  const [drag, setDrag] = useState<Drag | null>(null)
  const dragRef = useRef<Drag | null>(null)
  dragRef.current = drag
  const [editor, setEditor] = useState<Editor | null>(null)
  const editorRef = useRef(editor)
  editorRef.current = editor
  const suppressClick = useRef(false)
  const [refused, setRefused] = useState(false)
  const layer = useRef<HTMLDivElement | null>(null)
  const overlay = useRef<HTMLCanvasElement | null>(null)
  const hovering = useRef<string | null>(null)
  const sample = useRef<Sample | null>(null)
  const frame = useRef<number | null>(null)
  const refocus = useRef<string | null>(null)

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

  const ruleOf = (m: ProjectedMarker) => m.marker as ChartAlertRule
  const local = (e: { clientX: number; clientY: number }): Point => {
    const box = layer.current?.getBoundingClientRect()
    return { x: e.clientX - (box?.left ?? 0), y: e.clientY - (box?.top ?? 0) }
  }

  // The crosshair canvas is sized like the chart's bitmap before each paint.
  const paintCrosshair = useCallback(
    (rule: ChartAlertRule, at: AlertDrag, x: number, y: number) => {
      const canvas = overlay.current
      const chart = layer.current?.parentElement?.querySelector<HTMLCanvasElement>('canvas:not(.kvw-alert-crosshair)')
      if (!canvas) return
      const w = chart?.width || canvas.clientWidth
      const h = chart?.height || canvas.clientHeight
      if (canvas.width !== w) canvas.width = w
      if (canvas.height !== h) canvas.height = h
      engine.paintAlertCrosshair(canvas, rule.kind, at, x, y)
    },
    [engine],
  )
  const clearCrosshair = useCallback(() => {
    hovering.current = null
    if (frame.current !== null) cancelAnimationFrame(frame.current)
    frame.current = null
    sample.current = null
    engine.clearAlertCrosshair()
  }, [engine])

  // The crosshair goes with the context, a lost window focus and the layer.
  useEffect(() => {
    if (!own) clearCrosshair()
  }, [own, clearCrosshair])
  useEffect(() => {
    window.addEventListener('blur', clearCrosshair)
    return () => {
      window.removeEventListener('blur', clearCrosshair)
      clearCrosshair()
    }
  }, [clearCrosshair])

  // Editors close when their rule leaves the list or the context changes; the toolbar also when
  // its marker is no longer shown.
  const editRule = editor ? rules.find((r) => r.id === editor.id) : undefined
  const editMarker = editRule ? projected.find((m) => ruleOf(m).id === editRule.id) : undefined
  useEffect(() => {
    if (!editor) return
    if (!own || !editRule || (editor.kind === 'toolbar' && !editMarker)) close(true)
  })
  useEffect(() => setRefused(false), [editor?.id, editor?.kind])

  /** Closes the editor; focus goes back to its marker (or the layer) unless it went elsewhere. */
  const close = (back: boolean) => {
    const id = editorRef.current?.id ?? null
    setEditor(null)
    refocus.current = back ? id : null
  }
  useLayoutEffect(() => {
    if (editor || refocus.current === null) return
    const id = refocus.current
    refocus.current = null
    const doc = layer.current?.ownerDocument
    const active = doc?.activeElement
    // Focus moved on by itself (a click elsewhere) stays where it went.
    if (active && active !== doc.body && !layer.current?.contains(active) && !active.closest('.kvw-pop')) return
    const marker = [...(layer.current?.querySelectorAll<HTMLElement>('[data-alert-id]') ?? [])].find((el) => el.dataset.alertId === id)
    focusQuietly(marker ?? layer.current)
  })

  const label = (r: ChartAlertRule) =>
    t.alert + ': ' + (r.kind === 'price' ? t.price : t.time) + ' · ' + (r.alertName ? r.alertName + ' · ' : '') + r.symbol + ' · ' + engine.alertCoordinateText({ kind: r.kind, target: r.target })

  /** Writes for the editors and the marker: only in this context and only on the given rule. */
  const write = (rule: ChartAlertRule, patch: ChartAlertPatch): boolean => {
    if (engine.contextKey() !== scope.key) return false
    return alerts.update(rule.id, patch, rule)
  }

  // Pointer samples are handled once per animation frame.
  const run = () => {
    frame.current = null
    const s = sample.current
    sample.current = null
    if (!s) return
    const d = dragRef.current
    if (d && d.id === s.id) {
      dragSample(d, s)
      return
    }
    if (hovering.current !== s.id || dragRef.current || editorRef.current) return
    const m = projectedRef.current.find((p) => ruleOf(p).id === s.id)
    if (!m) return
    const rule = ruleOf(m)
    paintCrosshair(rule, { pixel: rule.kind === 'price' ? m.y : m.x, target: rule.target }, s.x, s.y)
  }
  const queue = (s: Sample) => {
    sample.current = s
    if (frame.current === null) frame.current = requestAnimationFrame(run)
  }
  const flush = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current)
    run()
  }

  const dragSample = (d: Drag, s: Sample) => {
    const rule = rulesRef.current.find((r) => r.id === d.id)
    const bound = rule ? boundOf(rule, scope) : null
    if (!rule || bound === null) return
    const along = rule.kind === 'price' ? s.y : s.x
    const at = engine.alertDragAt(rule.kind, along - d.offset, bound)
    const preview = at ? engine.projectAlertMarker({ ...rule, target: at.target } as ChartAlertRule, at.pixel) : d.preview
    if (at) paintCrosshair(rule, at, s.x, s.y)
    const next = { ...d, target: at ? at.target : d.target, preview }
    dragRef.current = next
    setDrag(next)
  }

  const onDown = (e: ReactPointerEvent<HTMLButtonElement>, m: ProjectedMarker) => {
    e.stopPropagation()
    clearCrosshair()
    const rule = ruleOf(m)
    if (e.button !== 0 || dragRef.current || boundOf(rule, scope) === null) return
    try {
      e.currentTarget.setPointerCapture(e.pointerId)
    } catch {
      return
    }
    const p = local(e)
    const along = rule.kind === 'price' ? p.y : p.x
    const point = rule.kind === 'price' ? m.y : m.x
    const next: Drag = { id: rule.id, pointer: e.pointerId, start: along, offset: along - point, moved: false, preview: null, target: null }
    dragRef.current = next
    setDrag(next)
  }
  const onMove = (e: ReactPointerEvent<HTMLButtonElement>, m: ProjectedMarker) => {
    const rule = ruleOf(m)
    const p = local(e)
    const d = dragRef.current
    if (d) {
      if (d.pointer !== e.pointerId || d.id !== rule.id) return
      if (!d.moved) {
        if (!dragMoved((rule.kind === 'price' ? p.y : p.x) - d.start)) return
        const moved = { ...d, moved: true }
        dragRef.current = moved
        setDrag(moved)
        // The toolbar opens for a marker once it is dragged.
        setEditor({ id: rule.id, kind: 'toolbar', point: { x: m.x, y: m.y } })
      }
      queue({ id: rule.id, x: p.x, y: p.y })
      return
    }
    if (!canHover(e) || editorRef.current) {
      if (hovering.current) clearCrosshair()
      return
    }
    if (!hoverHolds({ x: m.x, y: m.y }, p)) {
      if (hovering.current) clearCrosshair()
      return
    }
    hovering.current = rule.id
    queue({ id: rule.id, x: p.x, y: p.y })
  }
  const endDrag = (commit: boolean) => {
    if (commit) flush()
    const d = dragRef.current
    dragRef.current = null
    setDrag(null)
    clearCrosshair()
    if (!d) return
    if (d.moved) suppressClick.current = true
    const rule = rulesRef.current.find((r) => r.id === d.id)
    if (commit && d.moved && rule && d.target !== null && d.target !== rule.target) {
      if (!write(rule, { target: d.target })) setRefused(true)
    }
  }
  useEffect(() => {
    if (!drag) return
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape' && !e.isComposing) {
        e.preventDefault()
        e.stopPropagation()
        endDrag(false)
      }
    }
    const onBlur = () => endDrag(false)
    window.addEventListener('keydown', onKey, true)
    window.addEventListener('blur', onBlur)
    return () => {
      window.removeEventListener('keydown', onKey, true)
      window.removeEventListener('blur', onBlur)
    }
  })
  useEffect(() => () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current)
  }, [])

  const onKey = (e: KeyboardEvent<HTMLButtonElement>, rule: ChartAlertRule) => {
    if (e.key === 'Escape' && editorRef.current?.kind === 'toolbar' && !e.nativeEvent.isComposing) {
      e.preventDefault()
      e.stopPropagation()
      close(true)
      return
    }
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
  let editorView: ReactNode = null
  if (editor && editRule && editor.kind === 'toolbar' && editMarker) {
    editorView = (
      <ChartAlertToolbar
        key={editRule.id}
        text={t}
        rule={editRule}
        marker={editMarker}
        container={layer.current}
        refused={refused}
        soundTemplates={soundTemplates}
        onTone={(tone) => {
          previewAlertTone(tone, editRule.volume ?? 100)
          if (tone !== editRule.sound && !write(editRule, { sound: tone })) setRefused(true)
        }}
        onRepeats={(n) => {
          if (n !== editRule.repeats && !write(editRule, { repeats: n })) setRefused(true)
        }}
        onSound={(sound) => {
          const patch = alertSoundPatch(editRule, sound)
          if (Object.keys(patch).length > 0 && !write(editRule, patch)) setRefused(true)
        }}
        onDelete={() => {
          if (engine.contextKey() === scope.key && alerts.remove(editRule.id)) close(false)
          else setRefused(true)
        }}
        onSettings={() => setEditor({ id: editRule.id, kind: 'settings', point: { x: editMarker.x, y: editMarker.y } })}
        onClose={close}
      />
    )
  } else if (editor && editRule && editor.kind === 'settings') {
    editorView = (
      <ChartAlertSettingsDialog
        key={editRule.id}
        text={t}
        rule={editRule}
        point={editor.point}
        soundTemplates={soundTemplates}
        onSave={(patch) => write(editRule, patch)}
        onClose={close}
      />
    )
  }
  return (
    <div ref={layer} className="kvw-alert-layer" dir="ltr" tabIndex={-1}>
      <canvas ref={overlay} className="kvw-alert-crosshair" aria-hidden="true" />
      {projected.map((m) => {
        const rule = ruleOf(m)
        const shown = drag?.id === rule.id && drag.preview ? drag.preview : m
        const target = drag?.id === rule.id && drag.target !== null ? drag.target : rule.target
        return (
          <div key={rule.id} className="kvw-alert-marker-wrap">
            <button
              type="button"
              className={cx('kvw-alert-marker', 'is-' + rule.kind, drag?.id === rule.id && drag.moved && 'is-dragging', editor?.id === rule.id && 'is-open')}
              style={{ left: shown.x, top: shown.y }}
              aria-label={label(rule)}
              aria-keyshortcuts={rule.kind === 'price' ? 'ArrowUp ArrowDown' : 'ArrowLeft ArrowRight'}
              data-alert-id={rule.id}
              onPointerDown={(e) => onDown(e, m)}
              onPointerMove={(e) => onMove(e, m)}
              onPointerUp={(e) => {
                if (dragRef.current?.pointer === e.pointerId) endDrag(true)
              }}
              onPointerCancel={() => endDrag(false)}
              onPointerLeave={() => {
                if (!dragRef.current && hovering.current) clearCrosshair()
              }}
              onLostPointerCapture={() => {
                if (dragRef.current) endDrag(false)
              }}
              onClick={() => {
                if (suppressClick.current) {
                  suppressClick.current = false
                  return
                }
                setEditor((ed) => (ed?.id === rule.id ? ed : { id: rule.id, kind: 'toolbar', point: { x: m.x, y: m.y } }))
              }}
              onDoubleClick={(e) => {
                e.stopPropagation()
                clearCrosshair()
                setEditor({ id: rule.id, kind: 'settings', point: { x: m.x, y: m.y } })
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
      {editorView}
    </div>
  )
}
