// A tiny indicator registry installer for engine tests: three definitions and a layout that
// gives every pane 60 px at the bottom.

import type { EngineScriptRecord } from '../scripts/types'
import type { IndicatorInstance } from '../engine/types'
import { createToolNamespace, ENGINE_SCRIPTS } from '../scripts/host'

const DEFS = [
  { id: 'ma', name: 'Moving Average', short: 'MA', pane: false, inputs: [{ id: 'len', type: 'int', def: 9, min: 1, max: 500 }] },
  {
    id: 'rsi',
    name: 'Relative Strength Index',
    short: 'RSI',
    pane: true,
    inputs: [
      { id: 'len', type: 'int', def: 14, min: 1, max: 500 },
      { id: 'src', type: 'source', def: 'close' },
      { id: 'kind', type: 'select', def: 'EMA', options: ['EMA', 'SMA'] },
    ],
    plots: [{ id: 'rsi', title: 'RSI', style: 'line' }],
  },
  { id: 'volume', name: 'Volume', short: 'Vol', pane: true, inputs: [] },
]

export const fakeRegistry: EngineScriptRecord = {
  name: 'test-registry',
  install: (env) => {
    const QZ = env.window.QZ as Record<string, unknown>
    let n = 0
    const factory = (def: (typeof DEFS)[number]) => ({
      inputs: Object.fromEntries(def.inputs.map((i) => [i.id, i.def])),
      plots: Object.fromEntries((def.plots ?? []).map((p) => [p.id, { visible: true, color: '#2962ff', width: 1, style: p.style }])),
    })
    QZ.SOURCES = ['open', 'high', 'low', 'close']
    QZ.indicatorById = (id: string) => DEFS.find((d) => d.id === id) ?? null
    QZ.indicatorDefault = (def: (typeof DEFS)[number]) => ({ uid: 'ind' + String(++n), id: def.id, visible: true, ...factory(def) })
    QZ.indicatorSettings = (inst: IndicatorInstance) => {
      const { uid: _u, id: _i, visible: _v, ...rest } = structuredClone(inst)
      return rest
    }
    QZ.mergeIndicatorSettings = (def: (typeof DEFS)[number], settings: Record<string, unknown> | null) => ({
      ...factory(def),
      ...(settings ?? {}),
    })
    QZ.indicatorRestore = (list: IndicatorInstance[]) => list.filter((i) => DEFS.some((d) => d.id === i.id))
    QZ.indicatorTitle = (inst: IndicatorInstance) => DEFS.find((d) => d.id === inst.id)?.short ?? 'Indicator'
    QZ.indicatorLayout = (instances: IndicatorInstance[], fullH: number) => {
      const panes = instances.filter((i) => DEFS.find((d) => d.id === i.id)?.pane)
      const priceH = fullH - panes.length * 60
      return { priceH, panes: panes.map((ind, k) => ({ ind, top: priceH + k * 60, h: 60 })) }
    }
  },
}

export function namespaceWithRegistry() {
  return createToolNamespace({ scripts: [...ENGINE_SCRIPTS, fakeRegistry] })
}
