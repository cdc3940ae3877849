// The indicator scripts in the engine's run order.

import type { EngineScriptRecord } from '../scripts/types'
import { builtinsBandsScript } from './builtins-bands'
import { builtinsMaScript } from './builtins-ma'
import { builtinsOscScript } from './builtins-osc'
import { builtinsOsc2Script } from './builtins-osc2'
import { builtinsOsc3Script } from './builtins-osc3'
import { builtinsOsc4Script } from './builtins-osc4'
import { builtinsTrendScript } from './builtins-trend'
import { builtinsVolScript } from './builtins-vol'
import { builtinsVolumeScript } from './builtins-volume'
import { paintScript } from './paint'
import { registryScript } from './registry'
import { taScript } from './ta'

export const INDICATOR_SCRIPTS: readonly EngineScriptRecord[] = [
  taScript,
  registryScript,
  builtinsMaScript,
  builtinsOscScript,
  builtinsOsc2Script,
  builtinsOsc3Script,
  builtinsOsc4Script,
  builtinsBandsScript,
  builtinsVolScript,
  builtinsTrendScript,
  builtinsVolumeScript,
  paintScript,
]
