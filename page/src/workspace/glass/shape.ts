// The notched glass drop-down: a rounded panel whose top edge rises into a pill around the handle
// it opens from, and where that panel sits in the shell.

export const GLASS_PANEL_WIDTH = 216
export const GLASS_FILLET = 8
export const GLASS_RADIUS = 18

/** A path number: rounded to three decimals, trailing zeros dropped. */
export function pathNumber(n: number): string {
  const r = Math.round(n * 1000) / 1000
  return String(Object.is(r, -0) ? 0 : r)
}

function path(parts: readonly (string | number)[]): string {
  return parts.map((p) => (typeof p === 'number' ? pathNumber(p) : p)).join(' ')
}

/**
 * The outline of a panel of width w from y = top to top + h with corners of radius r, whose top
 * edge rises into a pill of the given size centred at cx and reaching y = 0.
 */
export function glassMenuShape(
  w: number,
  h: number,
  top: number,
  pillW: number,
  pillH: number,
  cx: number,
  fillet = GLASS_FILLET,
  r = GLASS_RADIUS,
): string {
  const c = pillH / 2
  const l = Math.max(0, pillW / 2 - c)
  const d = fillet
  const p = top - d - c
  const m = Math.sqrt(Math.max(0, (c + d) ** 2 - p ** 2))
  const k = c / (c + d)
  const g = m * k
  const y1 = c + p * k
  return path([
    'M', 0, top + r,
    'A', r, r, 0, 0, 1, r, top,
    'L', cx - l - m, top,
    'A', d, d, 0, 0, 0, cx - l - g, y1,
    'A', c, c, 0, 0, 1, cx - l, 0,
    'L', cx + l, 0,
    'A', c, c, 0, 0, 1, cx + l + g, y1,
    'A', d, d, 0, 0, 0, cx + l + m, top,
    'L', w - r, top,
    'A', r, r, 0, 0, 1, w, top + r,
    'L', w, top + h - r,
    'A', r, r, 0, 0, 1, w - r, top + h,
    'L', r, top + h,
    'A', r, r, 0, 0, 1, 0, top + h - r,
    'Z',
  ])
}

/** The handle the panel opens from, relative to the shell: its centre and size. */
export interface PillBox {
  readonly cx: number
  readonly cy: number
  readonly width: number
  readonly height: number
}

export interface GlassPanelGeometry {
  /** The box's left edge in the shell. */
  readonly left: number
  /** The box's top edge in the shell (the top of the notch). */
  readonly boxTop: number
  /** The panel body's top inside the box. */
  readonly top: number
  /** The body's height. */
  readonly h: number
  /** The box's height. */
  readonly H: number
  /** The notch's centre inside the box. */
  readonly haloX: number
  readonly pillW: number
  readonly pillH: number
  /** The outline. */
  readonly d: string
  /** Starting scales of the opening, which grows from the handle. */
  readonly sx0: number
  readonly sy0: number
}

export function glassPanelGeometry(shell: { width: number; height: number }, pill: PillBox, contentHeight: number): GlassPanelGeometry {
  const W = GLASS_PANEL_WIDTH
  const pillW = pill.width + 8
  const pillH = pill.height + 2
  const left = Math.max(8, Math.min(pill.cx - W / 2, shell.width - W - 8))
  const edge = GLASS_RADIUS + pillW / 2 + GLASS_FILLET + 2
  const haloX = Math.min(Math.max(pill.cx - left, edge), W - edge)
  const top = pillH + 6
  const boxTop = pill.cy - pillH / 2
  const h = Math.max(120, Math.min(contentHeight, shell.height - boxTop - top - 12))
  const H = top + h
  return {
    left,
    boxTop,
    top,
    h,
    H,
    haloX,
    pillW,
    pillH,
    d: glassMenuShape(W, h, top, pillW, pillH, haloX),
    sx0: pill.width / W,
    sy0: pill.height / H,
  }
}
