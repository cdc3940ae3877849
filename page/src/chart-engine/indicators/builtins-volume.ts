// Volume in its own pane: on balance volume.

import { IN, PL, type DefinitionInput } from './registry'
import { MA_TYPES } from './ta'
import { BLUE, YELLOW, definitionScript } from './builtins-common'

const defs: DefinitionInput[] = [
  {
    id: 'obv',
    name: 'On Balance Volume',
    short: 'OBV',
    group: 'Volume',
    pane: true,
    inputs: [IN.sel('maType', 'Smoothing type', 'SMA', MA_TYPES), IN.int('maLen', 'Smoothing length', 14)],
    plots: [PL.line('obv', 'OBV', BLUE), PL.line('ma', 'Smoothing line', YELLOW, { visible: false })],
    calc(x, p, ta) {
      const obv = new Float64Array(x.n)
      let total = 0
      for (let i = 1; i < x.n; i++) {
        const d = x.c[i]! - x.c[i - 1]!
        if (d > 0) total += x.v[i]!
        else if (d < 0) total -= x.v[i]!
        obv[i] = total
      }
      return { obv, ma: ta.ma(p.maType, obv, p.maLen, x.v) }
    },
  },
]

export const builtinsVolumeScript = definitionScript('indicators/builtins-volume.js', defs)
