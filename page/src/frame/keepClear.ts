// What floating bars over a chart keep clear of until the user moves them: elements marked with
// KEEP_CLEAR_ATTR (an order bar, its results), and the rule that steps a bar off them. The
// workspace's bars and the chart's own favourites bar both follow it.

/** Marks an element that floating bars keep clear of. */
export const KEEP_CLEAR_ATTR = 'data-kvw-keep-clear'
export const KEEP_CLEAR_MARKED = '[' + KEEP_CLEAR_ATTR + ']'

/** The gap a floating bar keeps from what it steps away from. */
export const KEEP_CLEAR_GAP_PX = 8

interface ClearPoint {
  readonly x: number
  readonly y: number
}

interface ClearSize {
  readonly width: number
  readonly height: number
}

interface ClearBox extends ClearSize {
  readonly left: number
  readonly top: number
}

interface ClearBounds {
  readonly minX: number
  readonly maxX: number
  readonly minY: number
  readonly maxY: number
}

/**
 * Where a floating bar goes so that it covers none of `boxes`: unchanged when it covers none;
 * else the nearest place inside `bounds` that covers none, reached by stepping 8 px below, above,
 * before or after the boxes it covers (below first when two are as near); unchanged when there is
 * no such place. Empty boxes (hidden elements) count for nothing. A place `accept` refuses is
 * never taken.
 */
export function clearOfBoxes(
  position: ClearPoint,
  bar: ClearSize,
  boxes: readonly ClearBox[],
  bounds: ClearBounds,
  accept: (place: ClearPoint) => boolean = () => true,
): ClearPoint {
  const solid = boxes.filter((b) => b.width > 0 && b.height > 0)
  const over = (q: ClearPoint) =>
    solid.filter((b) => q.x < b.left + b.width && q.x + bar.width > b.left && q.y < b.top + b.height && q.y + bar.height > b.top)
  if (over(position).length === 0) return position
  const gap = KEEP_CLEAR_GAP_PX
  const steps: ((q: ClearPoint, hit: readonly ClearBox[]) => ClearPoint)[] = [
    (q, hit) => ({ x: q.x, y: Math.max(...hit.map((b) => b.top + b.height)) + gap }),
    (q, hit) => ({ x: q.x, y: Math.min(...hit.map((b) => b.top)) - gap - bar.height }),
    (q, hit) => ({ x: Math.min(...hit.map((b) => b.left)) - gap - bar.width, y: q.y }),
    (q, hit) => ({ x: Math.max(...hit.map((b) => b.left + b.width)) + gap, y: q.y }),
  ]
  const inside = (q: ClearPoint) => q.x >= bounds.minX && q.x <= bounds.maxX && q.y >= bounds.minY && q.y <= bounds.maxY
  let best: ClearPoint | null = null
  let bestDistance = Infinity
  for (const step of steps) {
    let q = position
    let hit = over(q)
    // Each step clears at least the boxes it stepped past, so as many steps as boxes settle it.
    for (let n = 0; n < solid.length && hit.length > 0 && inside(q); n++) {
      q = step(q, hit)
      hit = over(q)
    }
    if (hit.length > 0 || !inside(q) || !accept(q)) continue
    const distance = Math.abs(q.x - position.x) + Math.abs(q.y - position.y)
    if (distance < bestDistance) {
      best = q
      bestDistance = distance
    }
  }
  return best ?? position
}
