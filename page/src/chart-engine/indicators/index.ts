// The indicator scripts in the engine's run order.

import type { EngineScriptRecord } from '../scripts/types'
import { builtinsBandsScript } from './builtins-bands'
import { builtinsCalendarScript } from './builtins-calendar'
import { builtinsCandlesScript } from './builtins-candles'
import { builtinsCandlesAScript } from './builtins-candles-a'
import { builtinsCandlesBScript } from './builtins-candles-b'
import { builtinsCandlesDefsScript } from './builtins-candles-defs'
import { builtinsMaScript } from './builtins-ma'
import { builtinsOscScript } from './builtins-osc'
import { builtinsOsc2Script } from './builtins-osc2'
import { builtinsOsc3Script } from './builtins-osc3'
import { builtinsOsc4Script } from './builtins-osc4'
import { builtinsPerformanceScript } from './builtins-performance'
import { builtinsRatingsScript } from './builtins-ratings'
import { builtinsTrendScript } from './builtins-trend'
import { builtinsVolScript } from './builtins-vol'
import { builtinsVolumeScript } from './builtins-volume'
import { communityScript } from './community'
import { community2Script } from './community2'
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
  builtinsCalendarScript,
  builtinsRatingsScript,
  builtinsCandlesScript,
  builtinsCandlesAScript,
  builtinsCandlesBScript,
  builtinsCandlesDefsScript,
  builtinsPerformanceScript,
  communityScript,
  community2Script,
]
