// The chart types in menu groups; types the engine knows but no group names form a last group.
import type { ChartTypeRecord } from '../../chart-engine/index'

export const CHART_TYPE_GROUPS: readonly (readonly string[])[] = [
  ['bars', 'candles', 'hollow'],
  ['line', 'linemarkers', 'step'],
  ['area', 'hlcarea', 'baseline'],
  ['columns', 'hilo'],
  ['heikin'],
]

export function chartTypeGroups(known: readonly ChartTypeRecord[]): ChartTypeRecord[][] {
  const byId = new Map(known.map((t) => [t.id, t]))
  const named = new Set(CHART_TYPE_GROUPS.flat())
  const groups = CHART_TYPE_GROUPS.map((ids) => ids.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : [])))
  groups.push(known.filter((t) => !named.has(t.id)))
  return groups.filter((g) => g.length > 0)
}
