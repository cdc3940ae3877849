// The notched glass drop-down panel (it grows out of the handle it opens from) and the glass
// star of the timeframe menu.
import { useLayoutEffect, useRef, type CSSProperties, type ReactNode } from 'react'
import { cx } from '../../frame/kit'
import { animateIfAllowed } from '../../frame/motion'
import { GlassRim } from './GlassRim'
import { GLASS_PANEL_WIDTH, glassPanelGeometry, type PillBox } from './shape'

/**
 * The outline as a mask: unlike a clip path, a mask also cuts the backdrop blur to the notched
 * shape.
 */
export function outlineMask(d: string, width: number, height: number): CSSProperties {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}"><path d="${d}"/></svg>`
  const image = `url("data:image/svg+xml,${encodeURIComponent(svg)}")`
  return {
    maskImage: image,
    WebkitMaskImage: image,
    maskRepeat: 'no-repeat',
    WebkitMaskRepeat: 'no-repeat',
    maskSize: `${width}px ${height}px`,
    WebkitMaskSize: `${width}px ${height}px`,
  }
}

export interface GlassMenuPanelProps {
  /** Base of the ids of the panel's SVG definitions. */
  id: string
  /** The size of the shell the panel opens in. */
  shell: { readonly width: number; readonly height: number }
  /** The handle, relative to the shell. */
  pill: PillBox
  /** The height the content wants. */
  contentHeight: number
  className?: string
  /** What sits in the notch around the handle (for example a close button). */
  notch?: ReactNode
  children?: ReactNode
}

export function GlassMenuPanel({ id, shell, pill, contentHeight, className, notch, children }: GlassMenuPanelProps) {
  const g = glassPanelGeometry(shell, pill, contentHeight)
  const ref = useRef<HTMLDivElement | null>(null)
  const start = useRef({ sx0: g.sx0, sy0: g.sy0 })
  useLayoutEffect(() => {
    const { sx0, sy0 } = start.current
    animateIfAllowed(
      ref.current,
      [
        { transform: `scale(${sx0}, ${sy0})`, opacity: 0.4 },
        { transform: 'none', opacity: 1 },
      ],
      { duration: 240, easing: 'cubic-bezier(0.2, 0.9, 0.25, 1)' },
    )
  }, [])
  const style = {
    left: g.left,
    top: g.boxTop,
    width: GLASS_PANEL_WIDTH,
    height: g.H,
    transformOrigin: `${g.haloX}px ${g.pillH / 2}px`,
  } as CSSProperties
  return (
    <div ref={ref} className={cx('kvw-glass-panel', className)} style={style}>
      <div className="kvw-glass-fill" style={outlineMask(g.d, GLASS_PANEL_WIDTH, g.H)} aria-hidden="true" />
      <svg className="kvw-glass-rim" width={GLASS_PANEL_WIDTH} height={g.H} aria-hidden="true" focusable="false">
        <GlassRim id={id} d={g.d} width={GLASS_PANEL_WIDTH} H={g.H} />
      </svg>
      {notch !== undefined && (
        <div className="kvw-glass-notch" style={{ left: g.haloX - g.pillW / 2, width: g.pillW, height: g.pillH }}>
          {notch}
        </div>
      )}
      <div className="kvw-glass-body" style={{ top: g.top, height: g.h }}>
        {children}
      </div>
    </div>
  )
}

/** The glass rail's star (28 by 28, stroked), filled when on. */
export function GlassStarIcon({ on = false, className }: { on?: boolean; className?: string }) {
  return (
    <svg
      className={cx('kvw-glass-star', on && 'is-on', className)}
      viewBox="0 0 28 28"
      width="16"
      height="16"
      fill={on ? 'currentColor' : 'none'}
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d="M14 4.5l2.9 6 6.6.8-4.9 4.5 1.3 6.5L14 19.1l-5.9 3.2 1.3-6.5-4.9-4.5 6.6-.8z" />
    </svg>
  )
}
