// The indicator legend over a pane: live values per indicator with hide, settings and remove, and
// a collapsed button. It follows the engine frame by frame but renders only when its rows change.
import { useEffect, useRef, useState } from 'react'
import type { ChartEngine, EngineSnapshot, LegendRow } from '../../chart-engine/index'
import { cx } from '../../frame/kit'
import { animateIfAllowed } from '../../frame/motion'
import { useDictionary } from '../../i18n/context'
import { PanelIcon } from './icons'
import { TOOL_PANEL_TEXT, type ToolPanelText } from './toolPanelText'

/** The engine's English error for volume indicators without volume. */
export const TICK_VOLUME_UNAVAILABLE = 'Tick volume unavailable'

export function legendError(error: string, t: ToolPanelText): string {
  return error === TICK_VOLUME_UNAVAILABLE ? t.legend.tickVolumeUnavailable : error
}

/**
 * Follows the engine's legend: reads it after mount and after every painted frame, and hands out
 * a new list only when the rows' JSON text changed.
 */
export function useLegendRows(engine: ChartEngine): readonly LegendRow[] {
  const [rows, setRows] = useState<readonly LegendRow[]>(() => engine.legend())
  const last = useRef(JSON.stringify(rows))
  useEffect(() => {
    const read = () => {
      const next = engine.legend()
      const text = JSON.stringify(next)
      if (text === last.current) return
      last.current = text
      setRows(next)
    }
    read()
    return engine.onFrame(read)
  }, [engine])
  return rows
}

export interface IndicatorLegendProps {
  engine: ChartEngine
  snapshot: EngineSnapshot | null
  onSettings?: (uid: string, element: HTMLElement | null) => void
}

export function IndicatorLegend({ engine, snapshot, onSettings }: IndicatorLegendProps) {
  const t = useDictionary(TOOL_PANEL_TEXT)
  const rows = useLegendRows(engine)
  const group = useRef<HTMLDivElement | null>(null)
  const [leaving, setLeaving] = useState(false)
  if (!snapshot || snapshot.indicators.length === 0 || rows.length === 0) return null
  const collapsed = engine.legendCollapsed()

  if (collapsed) {
    return (
      <button
        type="button"
        className="kvw-legend-expand"
        aria-label={t.legend.expand}
        title={t.legend.expand}
        onClick={() => engine.setLegendCollapsed(false)}
      >
        <PanelIcon name="layers" />
        <span dir="ltr">{rows.length}</span>
      </button>
    )
  }

  const collapse = () => {
    if (leaving) return
    const done = () => {
      setLeaving(false)
      engine.setLegendCollapsed(true)
    }
    const animation = animateIfAllowed(group.current, [{ opacity: 1, transform: 'none' }, { opacity: 0, transform: 'translateY(-6px) scale(0.97)' }], {
      duration: 160,
      easing: 'ease-in',
    })
    if (!animation) {
      done()
      return
    }
    setLeaving(true)
    animation.onfinish = done
    animation.oncancel = done
  }

  return (
    <div ref={group} className={cx('kvw-legend', leaving && 'is-leaving')} role="group" aria-label={t.legend.label}>
      {rows.map((row) => (
        <div key={row.uid} className={cx('kvw-legend-row', !row.visible && 'is-hidden')} data-uid={row.uid}>
          {onSettings ? (
            <button type="button" className="kvw-legend-title" dir="auto" onClick={(e) => onSettings(row.uid, e.currentTarget)}>
              {row.title}
            </button>
          ) : (
            <span className="kvw-legend-title" dir="auto">
              {row.title}
            </span>
          )}
          {row.error !== null ? (
            <span className="kvw-legend-error">{legendError(row.error, t)}</span>
          ) : !row.visible ? null : (
            <span className="kvw-legend-values" dir="ltr">
              {row.values.map((v, k) => (
                <span key={k} style={{ color: v.color }}>
                  {v.text}
                </span>
              ))}
            </span>
          )}
          <span className="kvw-legend-tools">
            <button
              type="button"
              className="kvw-legend-tool"
              aria-label={row.visible ? t.hideOf(row.title) : t.showOf(row.title)}
              title={row.visible ? t.hideOf(row.title) : t.showOf(row.title)}
              onClick={() => engine.toggleIndicator(row.uid)}
            >
              <PanelIcon name={row.visible ? 'eye' : 'eyeOff'} size={14} />
            </button>
            {onSettings ? (
              <button
                type="button"
                className="kvw-legend-tool"
                aria-label={t.settingsOf(row.title)}
                title={t.settingsOf(row.title)}
                onClick={(e) => onSettings(row.uid, e.currentTarget)}
              >
                <PanelIcon name="gear" size={14} />
              </button>
            ) : null}
            <button
              type="button"
              className="kvw-legend-tool"
              aria-label={t.removeOf(row.title)}
              title={t.removeOf(row.title)}
              onClick={() => engine.removeIndicator(row.uid)}
            >
              <PanelIcon name="trash" size={14} />
            </button>
          </span>
        </div>
      ))}
      <button type="button" className="kvw-legend-collapse" aria-label={t.legend.collapse} title={t.legend.collapse} onClick={collapse}>
        <PanelIcon name="chevronUp" size={14} />
      </button>
    </div>
  )
}
