// Order entry on the trading workspace: the order bar beside each pane's instrument card, each
// pane's risk plan on its engine, and the hold hint over the workspace.
import { useCallback, useState, type ReactNode } from 'react'
import type { PaneSlotContext, WorkspaceSlotContext } from '../workspace'
import { HoldHintLayer } from './HoldHint'
import { useKvMagnet } from './magnet'
import { OrderBar } from './OrderBar'
import type { OrderSource } from './orderModel'
import { usePaneRiskPlan } from './paneRisk'
import { orderAccountKey } from './orderModel'
import { addPaneFill, fillsKey, paneFillsStore } from './paneFills'
import { usePaneOrderModes } from './paneOrderModes'
import type { MarketEntry } from './runners'

/** The workspace element every pane sits in: the hint's stage. */
const WORKSPACE_SELECTOR = '.kvw-workspace'

function PaneOrderEntry({ pane, source }: { pane: PaneSlotContext; source: OrderSource }) {
  const magnet = useKvMagnet()
  usePaneRiskPlan(pane.engine, source, pane.feed?.context ?? null, magnet.on)
  const modes = usePaneOrderModes(pane.engine)
  const symbol = pane.shownSymbol
  // Fills are drawn on the pane at once, before the next snapshot lists them.
  const onEntry = useCallback(
    (entry: MarketEntry) => {
      if (!symbol) return
      const epoch = source.account.kind === 'ready' ? source.account.epoch : source.state.epoch
      addPaneFill(paneFillsStore(pane.engine), fillsKey(symbol, orderAccountKey(source), epoch), entry, Date.now())
    },
    [pane.engine, source, symbol],
  )
  return symbol ? <OrderBar symbol={symbol} source={source} onEntry={onEntry} kvOrder={modes.kvOrder} kvPending={modes.kvPending} /> : null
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
