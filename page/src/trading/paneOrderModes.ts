// The engine's two on-chart order modes wired to a pane's order bar: the bar's toggles arm and
// leave them, and the engine's finished previews and context-menu orders go through the bar.
import { useEffect, useMemo, useRef } from 'react'
import { useEngineSnapshot, type ChartEngine } from '../chart-engine'
import { isRecord } from '../frame/check'
import type { KvOrderSlots, KvPendingSlots, OrderModeControl } from './OrderBar'
import { isPendingKind, sideOfKind } from './orderModel'

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : null)
const text = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null)

export interface PaneOrderModes {
  readonly kvOrder: OrderModeControl<KvOrderSlots>
  readonly kvPending: OrderModeControl<KvPendingSlots>
}

export function usePaneOrderModes(engine: ChartEngine): PaneOrderModes {
  const snapshot = useEngineSnapshot(engine)
  const orderMode = snapshot?.kvOrder ?? 'off'
  const pendingMode = snapshot?.kvPending ?? 'off'
  // The bar empties the slots of a control it no longer holds, so each control has its own; the
  // engine's callbacks call the latest.
  const modes = useMemo<PaneOrderModes>(
    () => ({
      kvOrder: { mode: orderMode, onToggle: () => engine.setKvOrder(orderMode === 'off'), slots: { send: null, volume: null } },
      kvPending: { mode: pendingMode, onToggle: () => engine.setKvPending(pendingMode === 'off'), slots: { send: null, volume: null, plain: null } },
    }),
    [engine, orderMode, pendingMode],
  )
  const latest = useRef(modes)
  latest.current = modes

  useEffect(() => {
    const slots = { get order() { return latest.current.kvOrder.slots }, get pending() { return latest.current.kvPending.slots } }
    const onKvOrder = (plan: unknown) => {
      if (!isRecord(plan) || (plan.side !== 'buy' && plan.side !== 'sell')) return
      slots.order.send?.(plan.side, { sl: num(plan.sl), tp: num(plan.tp), calculatedVolumeText: text(plan.calculatedVolumeText), riskError: text(plan.riskError) })
    }
    const onKvPending = (plan: unknown) => {
      if (!isRecord(plan) || !isPendingKind(plan.kind) || num(plan.entry) === null) return
      const expiration = typeof plan.expiration === 'number' && Number.isSafeInteger(plan.expiration) && plan.expiration > 0 ? plan.expiration : null
      slots.pending.send?.({
        kind: plan.kind,
        side: sideOfKind(plan.kind),
        entry: num(plan.entry)!,
        sl: num(plan.sl),
        tp: num(plan.tp),
        calculatedVolumeText: text(plan.calculatedVolumeText),
        riskError: text(plan.riskError),
        expiration,
      })
    }
    const onMenuPending = (kind: string, price: number) => {
      if (isPendingKind(kind) && num(price) !== null) slots.pending.plain?.(kind, price)
    }
    const volume = () => slots.order.volume?.() ?? slots.pending.volume?.() ?? ''
    engine.onKvOrder = onKvOrder
    engine.onKvPending = onKvPending
    engine.onMenuPending = onMenuPending
    engine.kvOrderVolume = volume
    return () => {
      if (engine.onKvOrder === onKvOrder) engine.onKvOrder = null
      if (engine.onKvPending === onKvPending) engine.onKvPending = null
      if (engine.onMenuPending === onMenuPending) engine.onMenuPending = null
      if (engine.kvOrderVolume === volume) engine.kvOrderVolume = null
      engine.setKvOrder(false)
      engine.setKvPending(false)
    }
  }, [engine])

  return modes
}
