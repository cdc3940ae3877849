// What each chart pane gives its engine for order previews: the risk plan of market and pending
// previews, the risk token the order magnet follows, and the magnet switch.
import { useEffect, useRef } from 'react'
import { isRecord } from '../frame/check'
import type { OrderSource } from './orderModel'
import { useRiskSettings } from './risk'
import { prepareRiskPlan, riskPlanInputs, riskToken, type OrderPlan, type RiskContext, type RiskPlanInputs } from './riskPlan'

/** The engine members order entry sets; the order magnet's switch arrives with the engine's order previews. */
export interface OrderEntryEngine {
  prepareKvOrderPlan: ((plan: unknown) => unknown) | null
  prepareKvPendingPlan: ((plan: unknown) => unknown) | null
  kvMagnetRiskToken: (() => string) | null
  setKvMagnet?: (on: boolean) => void
}

function isPlan(value: unknown): value is OrderPlan {
  return isRecord(value) && (value.side === 'buy' || value.side === 'sell') && typeof value.entry === 'number' && typeof value.sl === 'number'
}

/** Installs the plan hooks, reading the pane's inputs at each call; returns the uninstall. */
export function installRiskPlan(engine: OrderEntryEngine, inputs: () => RiskPlanInputs): () => void {
  const prepare = (pending: boolean) => (plan: unknown) => (isPlan(plan) ? prepareRiskPlan(plan, inputs(), pending) : plan)
  const order = prepare(false)
  const pendingPlan = prepare(true)
  // The inputs are rebuilt only when one of them changed, so their token is kept with them.
  let last: RiskPlanInputs | null = null
  let text = ''
  const token = () => {
    const now = inputs()
    if (now !== last) {
      last = now
      text = riskToken(now)
    }
    return text
  }
  engine.prepareKvOrderPlan = order
  engine.prepareKvPendingPlan = pendingPlan
  engine.kvMagnetRiskToken = token
  return () => {
    if (engine.prepareKvOrderPlan === order) engine.prepareKvOrderPlan = null
    if (engine.prepareKvPendingPlan === pendingPlan) engine.prepareKvPendingPlan = null
    if (engine.kvMagnetRiskToken === token) engine.kvMagnetRiskToken = null
  }
}

/**
 * A pane's risk plan on its engine: the order source, the risk settings and the pane's chart
 * context in force at each call; the magnet switch passed on when the engine takes it.
 */
export function usePaneRiskPlan(engine: OrderEntryEngine | null, source: OrderSource | null, context: RiskContext | null, magnet: boolean): void {
  const { settings } = useRiskSettings()
  const inputs = useRef<RiskPlanInputs | null>(null)
  const made = useRef<{ source: OrderSource; context: RiskContext | null; settings: typeof settings } | null>(null)
  // Without a source (no order entry on this pane) nothing is installed.
  // Built again only when one of its parts changed, so the engine's many calls per frame allocate nothing.
  const m = made.current
  if (source && (!m || m.source !== source || m.context !== context || m.settings !== settings)) {
    made.current = { source, context, settings }
    inputs.current = riskPlanInputs(source.mode, source.state, context, settings)
  }
  const installed = source !== null
  useEffect(() => {
    if (!engine || !installed) return
    return installRiskPlan(engine, () => inputs.current!)
  }, [engine, installed])
  useEffect(() => {
    engine?.setKvMagnet?.(magnet)
  }, [engine, magnet])
}
