// What the panels read of the engine's indicator tables.
import type { ChartEngine, IndicatorInstance } from '../../chart-engine/index'
import type { IndicatorDefinitionLike } from '../../chart-engine/index'
import type { MenuDefinition } from './indicatorMenuModel'

/** An indicator definition as the panels read it. */
export interface PanelDefinition extends MenuDefinition, IndicatorDefinitionLike {
  readonly statusToggle?: boolean
}

export function indicatorDefinitions(engine: ChartEngine): readonly PanelDefinition[] {
  const list = engine.qz.INDICATORS as unknown
  return Array.isArray(list) ? (list as PanelDefinition[]) : []
}

export function indicatorDefinition(engine: ChartEngine, id: string): PanelDefinition | null {
  const f = engine.qz.indicatorById as unknown
  if (typeof f !== 'function') return null
  return ((f as (id: string) => unknown)(id) as PanelDefinition | null) ?? null
}

export function indicatorGroups(engine: ChartEngine): readonly string[] {
  const g = engine.qz.INDICATOR_GROUPS as unknown
  return Array.isArray(g) ? (g as string[]) : []
}

export function indicatorSources(engine: ChartEngine): readonly string[] {
  const s = engine.qz.SOURCES as unknown
  return Array.isArray(s) ? (s as string[]) : []
}

export function knownIndicatorIds(engine: ChartEngine): ReadonlySet<string> {
  return new Set(indicatorDefinitions(engine).map((d) => d.id))
}

/** The instance of `uid` in the snapshot's list, or null. */
export function instanceOf(indicators: readonly IndicatorInstance[] | undefined, uid: string): IndicatorInstance | null {
  return indicators?.find((i) => i.uid === uid) ?? null
}
