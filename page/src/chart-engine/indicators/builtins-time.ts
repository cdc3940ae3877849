// Time-based: the average daily range and the visible average price.

import { IN, PL, type DefinitionInput } from './registry'
import { blank } from './ta'
import { BLUE, L, S, definitionScript, periodsOf } from './builtins-common'

const defs: DefinitionInput[] = [
  {
    id: 'adr',
    name: 'Average Daily Range',
    short: 'ADR',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 14, { max: 500 })],
    plots: [PL.step('adr', 'ADR', BLUE)],
    calc(x, p) {
      const len = L(p.len)
      const adr = blank(x.n)
      const days = periodsOf(x, 'D')
      days.forEach((d, k) => {
        if (k < len - 1) return
        // The ranges of the len − 1 days before, summed afresh for each day.
        let before = 0
        for (let q = k - len + 1; q < k; q++) before += days[q]!.h - days[q]!.l
        let hi = -Infinity
        let lo = Infinity
        for (let i = d.a; i <= d.b; i++) {
          if (x.h[i]! > hi) hi = x.h[i]!
          if (x.l[i]! < lo) lo = x.l[i]!
          adr[i] = (before + (hi - lo)) / len
        }
      })
      return { adr }
    },
  },
  {
    id: 'vap',
    name: 'Visible Average Price',
    short: 'VAP',
    group: 'Levels',
    visibleRange: true,
    inputs: [IN.src()],
    plots: [PL.step('vap', 'VAP', '#FF9800', { width: 2 })],
    calc(x, p) {
      const s = S(p.src)
      const vap = blank(x.n)
      const view = p.view ?? { a: 0, b: x.n - 1 }
      const a = Math.max(0, Math.floor(view.a))
      const b = Math.min(x.n - 1, Math.floor(view.b))
      if (b < a) return { vap }
      let sum = 0
      for (let i = a; i <= b; i++) sum += s[i]!
      vap.fill(sum / (b - a + 1), a, b + 1)
      return { vap }
    },
  },
]

export const builtinsTimeScript = definitionScript('indicators/builtins-time.js', defs)
