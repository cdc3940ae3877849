// Where popovers and floating bars go: anchors, placement inside the chart shell, drag bounds and
// the drag tracker. Pure numbers; the components measure and apply.

/** Where a popover hangs, in pixels relative to its host; `width` and `limit` are the host's size. */
export interface Anchor {
  readonly left: number
  readonly top: number
  /** The top edge of the element the popover hangs from, so it can go above it instead. */
  readonly above?: number
  readonly width: number
  readonly limit: number
}

export interface Point {
  readonly x: number
  readonly y: number
}

export interface Size {
  readonly width: number
  readonly height: number
}

/** A box relative to the host. */
export interface Box extends Size {
  readonly left: number
  readonly top: number
}

/** A submenu's row and the shell it must stay inside. */
export interface BesideBoxes {
  readonly row: Box
  readonly shell: Size
}

/** The range a dragged position may take. */
export interface DragBounds {
  readonly minX: number
  readonly maxX: number
  readonly minY: number
  readonly maxY: number
}

export interface PlacementInput {
  readonly anchor: Anchor
  /** The popover's own size. */
  readonly size: Size
  readonly gap?: number
  readonly beside?: BesideBoxes | null
  readonly center?: boolean
  /** Where the user dragged it, with the bounds it must keep to. */
  readonly dragged?: { readonly at: Point; readonly bounds: DragBounds } | null
}

export interface Placement {
  readonly left: number
  readonly top: number
  /** It went above its anchor (and grows from its bottom left corner). */
  readonly above: boolean
  readonly maxHeight: number
}

/** Keeps a value in [lo, hi]; the lower edge wins when the range is empty, so the start stays in view. */
export function clamp(value: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(value, hi))
}

export function clampPoint(p: Point, b: DragBounds): Point {
  return { x: clamp(p.x, b.minX, b.maxX), y: clamp(p.y, b.minY, b.maxY) }
}

export function popoverMaxHeight(anchor: Anchor): number {
  return Math.max(160, anchor.limit - 16)
}

export function placePopover(input: PlacementInput): Placement {
  const { anchor, size, gap = 0, beside, center, dragged } = input
  const maxHeight = popoverMaxHeight(anchor)
  const { width, height } = size
  if (dragged) {
    const p = clampPoint(dragged.at, dragged.bounds)
    return { left: p.x, top: p.y, above: false, maxHeight }
  }
  if (beside) {
    const { row, shell } = beside
    let left = row.left + row.width + 2
    if (left + width > shell.width - 4) left = row.left - width - 2
    return {
      left: clamp(left, 4, shell.width - width - 4),
      top: clamp(row.top - 5, 4, shell.height - height - 4),
      above: false,
      maxHeight,
    }
  }
  if (center) {
    return {
      left: Math.max(8, (anchor.width - width) / 2),
      top: Math.max(8, (anchor.limit - height) / 2),
      above: false,
      maxHeight,
    }
  }
  let top = anchor.top + gap
  let above = false
  if (top + height > anchor.limit - 4 && anchor.above !== undefined) {
    top = anchor.above - height - 4
    above = true
  }
  return {
    left: clamp(anchor.left, 4, anchor.width - width - 4),
    top: clamp(top, 4, anchor.limit - height - 4),
    above,
    maxHeight,
  }
}

/** True when a placement moved far enough to be worth applying (half a pixel or more). */
export function placementMoved(from: { left: number; top: number } | null, to: { left: number; top: number }): boolean {
  return !from || Math.abs(from.left - to.left) >= 0.5 || Math.abs(from.top - to.top) >= 0.5
}

export type AnchorMode = 'below' | 'flyout'

/**
 * The host's padding box in viewport pixels: what absolutely placed popovers are positioned
 * against (the border lies outside it).
 */
export function innerBox(host: Element): Box {
  const r = host.getBoundingClientRect()
  const left = r.left + host.clientLeft
  const top = r.top + host.clientTop
  const width = host.clientWidth || r.width
  const height = host.clientHeight || r.height
  return { left, top, width, height }
}

/** An element's box relative to the host's padding box. */
export function boxWithin(host: Element, element: Element): Box {
  const h = innerBox(host)
  const r = element.getBoundingClientRect()
  return { left: r.left - h.left, top: r.top - h.top, width: r.width, height: r.height }
}

/** The attribute the chart engine's tool rail carries; flyouts open beside it. */
export const TOOL_RAIL_SELECTOR = '[data-kvw-rail]'

/**
 * Below an element ("below"), or beside the tool rail that holds it (any other mode: a flyout of
 * the rail).
 */
export function anchorBelow(host: Element, element: Element, mode: AnchorMode = 'below'): Anchor {
  const h = innerBox(host)
  const r = element.getBoundingClientRect()
  if (mode === 'below') {
    return {
      left: Math.max(4, r.left - h.left),
      top: r.bottom - h.top + 4,
      above: r.top - h.top,
      width: h.width,
      limit: h.height,
    }
  }
  const rail = element.closest(TOOL_RAIL_SELECTOR) ?? element
  return {
    left: rail.getBoundingClientRect().right - h.left + 10,
    top: Math.max(8, r.top - h.top - 6),
    width: h.width,
    limit: h.height,
  }
}

function pointAxis(v: number, size: number): number {
  return Number.isFinite(v) ? clamp(v, 8, size - 8) : 8
}

/** A context menu at the pointer: the position relative to the shell, kept 8 px inside. */
export function pointAnchor(shell: Box, x: number, y: number): Anchor {
  const top = pointAxis(y - shell.top, shell.height)
  return { left: pointAxis(x - shell.left, shell.width), top, above: top, width: shell.width, limit: shell.height }
}

/** A dialog in the middle of the shell's top part. */
export function centredAnchor(shell: Size, width = 340): Anchor {
  return { left: Math.max(8, (shell.width - width) / 2), top: 88, width: shell.width, limit: shell.height }
}

/**
 * The range of a dragged popover's top left corner: its offset parent less 8 px on every side,
 * never above the tab strip's bottom, never less than 8.
 */
export function popoverDragBounds(parent: Size, size: Size, tabStripBottom: number | null): DragBounds {
  const minX = 8
  const minY = Math.max(8, tabStripBottom ?? 8)
  return {
    minX,
    maxX: Math.max(minX, parent.width - 8 - size.width),
    minY,
    maxY: Math.max(minY, parent.height - 8 - size.height),
  }
}

/** The threshold, in pixels of straight-line pointer travel, before a press becomes a drag. */
export const DRAG_THRESHOLD = 3

export interface DragTracker {
  /** The dragged position for a pointer at (x, y), or null while under the threshold. */
  move(x: number, y: number): Point | null
  readonly moved: boolean
}

export function dragTracker(press: Point, start: Point, bounds: DragBounds, threshold = DRAG_THRESHOLD): DragTracker {
  let moved = false
  return {
    move(x, y) {
      const dx = x - press.x
      const dy = y - press.y
      if (!moved && Math.hypot(dx, dy) < threshold) return null
      moved = true
      return clampPoint({ x: start.x + dx, y: start.y + dy }, bounds)
    },
    get moved() {
      return moved
    },
  }
}
