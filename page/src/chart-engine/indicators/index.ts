// The indicator scripts in the engine's run order.

import type { EngineScriptRecord } from '../scripts/types'
import { builtinsAutoScript } from './builtins-auto'
import { builtinsAutolinesScript } from './builtins-autolines'
import { builtinsBandsScript } from './builtins-bands'
import { builtinsCalendarScript } from './builtins-calendar'
import { builtinsCandlesScript } from './builtins-candles'
import { builtinsCandlesAScript } from './builtins-candles-a'
import { builtinsCandlesBScript } from './builtins-candles-b'
import { builtinsCandlesDefsScript } from './builtins-candles-defs'
import { builtinsLevelsScript } from './builtins-levels'
import { builtinsMaScript } from './builtins-ma'
import { builtinsOscScript } from './builtins-osc'
import { builtinsOsc2Script } from './builtins-osc2'
import { builtinsOsc3Script } from './builtins-osc3'
import { builtinsOsc4Script } from './builtins-osc4'
import { builtinsPerformanceScript } from './builtins-performance'
import { builtinsProfileScript } from './builtins-profile'
import { builtinsQuorrelScript } from './builtins-quorrel'
import { builtinsQuorrel2Script } from './builtins-quorrel2'
import { builtinsRatingsScript } from './builtins-ratings'
import { builtinsTimeScript } from './builtins-time'
import { builtinsTrendScript } from './builtins-trend'
import { builtinsTrend2Script } from './builtins-trend2'
import { builtinsTrend3Script } from './builtins-trend3'
import { builtinsVolScript } from './builtins-vol'
import { builtinsVolumeScript } from './builtins-volume'
import { builtinsVolume2Script } from './builtins-volume2'
import { communityScript } from './community'
import { community2Script } from './community2'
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
  builtinsTrend2Script,
  builtinsTrend3Script,
  builtinsVolumeScript,
  builtinsVolume2Script,
  builtinsLevelsScript,
  builtinsTimeScript,
  builtinsAutoScript,
  builtinsProfileScript,
  builtinsCalendarScript,
  builtinsRatingsScript,
  builtinsCandlesScript,
  builtinsCandlesAScript,
  builtinsCandlesBScript,
  builtinsCandlesDefsScript,
  builtinsQuorrelScript,
  builtinsQuorrel2Script,
  builtinsAutolinesScript,
  builtinsPerformanceScript,
  communityScript,
  community2Script,
  paintScript,
]
