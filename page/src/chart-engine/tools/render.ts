// render.js: the drawing renderers and the dispatch that paints, edits and touches drawings.
// Each section adds its members to the namespace; the dispatch reads the renderer table at call
// time, so the sections may fill it in any order.

import type { EngineScript, EngineScriptRecord } from '../scripts/types'
import { installDispatch } from './dispatch'
import { installLinePainters } from './paintSection'
import { installShapePainters } from './paintSection2'

const SECTIONS: readonly EngineScript[] = [installLinePainters, installShapePainters, installDispatch]

export const renderScript: EngineScriptRecord = {
  name: 'render.js',
  install(env) {
    for (const section of SECTIONS) section(env)
  },
}
