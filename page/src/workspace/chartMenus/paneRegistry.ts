// What the chart menu learns from each pane: its alert scope and whether something was copied
// there. Kept per engine, filled by the small tracker each pane's overlay renders.
import { useEffect } from 'react'
import type { ChartEngine } from '../../chart-engine/index'
import type { PaneAlertScope } from '../pane/paneModel'

interface PaneFacts {
  scope: PaneAlertScope | null
  copied: boolean
}

const facts = new WeakMap<ChartEngine, PaneFacts>()

function factsOf(engine: ChartEngine): PaneFacts {
  let f = facts.get(engine)
  if (!f) {
    f = { scope: null, copied: false }
    facts.set(engine, f)
  }
  return f
}

export function paneScope(engine: ChartEngine): PaneAlertScope | null {
  return facts.get(engine)?.scope ?? null
}

/** True once a drawing or an indicator was copied in the pane of `engine`. */
export function paneCopied(engine: ChartEngine): boolean {
  return facts.get(engine)?.copied === true
}

export function markCopied(engine: ChartEngine): void {
  factsOf(engine).copied = true
}

/** Follows the pane's scope and watches its engine's copy notices. */
export function PaneTracker({ engine, scope }: { engine: ChartEngine; scope: PaneAlertScope | null }) {
  factsOf(engine).scope = scope
  useEffect(
    () =>
      engine.subscribe(() => {
        const m = engine.getSnapshot().message
        if (m === 'copied' || m === 'indicatorCopied') markCopied(engine)
      }),
    [engine],
  )
  return null
}
