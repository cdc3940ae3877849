// Order entry on the trading workspace: the order bar beside each pane's instrument card, each
// pane's risk plan on its engine, and the hold hint over the workspace.
import { useCallback, useState, type ReactNode } from 'react'
import type { PaneSlotContext, WorkspaceSlotContext } from '../workspace'
import { HoldHintLayer } from './HoldHint'
import { useKvMagnet } from './magnet'
import { OrderBar } from './OrderBar'
import type { OrderSource } from './orderModel'
import { usePaneRiskPlan } from './paneRisk'

/** The workspace element every pane sits in: the hint's stage. */
const WORKSPACE_SELECTOR = '.kvw-workspace'

function PaneOrderEntry({ pane, source }: { pane: PaneSlotContext; source: OrderSource }) {
  const magnet = useKvMagnet()
  usePaneRiskPlan(pane.engine, source, pane.feed?.context ?? null, magnet.on)
  return pane.shownSymbol ? <OrderBar symbol={pane.shownSymbol} source={source} /> : null
}

function WorkspaceHoldHint({ visible }: { visible: boolean }) {
  const [root, setRoot] = useState<HTMLElement | null>(null)
  const anchor = useCallback((el: HTMLElement | null) => setRoot(el?.closest<HTMLElement>(WORKSPACE_SELECTOR) ?? null), [])
  return (
    <>
      <span hidden ref={anchor} />
      <HoldHintLayer root={root} enabled={visible} />
    </>
  )
}

/** The workspace slots order entry fills. */
export interface OrderEntrySlots {
  readonly paneHeader: (pane: PaneSlotContext) => ReactNode
  readonly overlays: (ctx: WorkspaceSlotContext) => ReactNode
}

export function orderEntrySlots(source: OrderSource): OrderEntrySlots {
  return {
    paneHeader: (pane) => <PaneOrderEntry pane={pane} source={source} />,
    overlays: (ctx) => <WorkspaceHoldHint visible={ctx.visible} />,
  }
}
