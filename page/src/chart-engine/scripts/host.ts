// The engine script host: the ordered list of installers and the isolated environment each
// engine builds its own namespace in. Installers are ordinary modules (the page keeps a strict
// Content-Security-Policy, so no script text is compiled at run time); they run in list order
// because each sees the others only through the namespace.

import { CHART_THEME } from '../engine/constants'
import { INDICATOR_SCRIPTS } from '../indicators'
import { installCandles } from './candles'
import { installChartTypes } from './chart-types'
import { iconsProScript, iconsScript, propsScript, renderScript, toolsScript } from '../tools'
import { patchCalloutBorder, patchCycleTools, patchPositionTools } from '../tools'
import type {
  EngineScript,
  EngineScriptRecord,
  QZNamespace,
  ScriptDocument,
  ScriptEnv,
  ScriptStorage,
  ScriptWindow,
} from './types'

const pending: EngineScript = () => {}

function script(name: string, install: EngineScript): EngineScriptRecord {
  return Object.freeze({ name, install })
}

const indicatorScripts = new Map(INDICATOR_SCRIPTS.map((s) => [s.name, s.install]))

/** An indicator script by its name; still a no-op where that script is not built. */
function indicators(name: string): EngineScriptRecord {
  return script(name, indicatorScripts.get(name) ?? pending)
}

export const ENGINE_SCRIPTS: readonly EngineScriptRecord[] = Object.freeze([
  script('candles.js', installCandles),
  iconsScript,
  iconsProScript,
  toolsScript,
  propsScript,
  indicators('indicators/ta.js'),
  indicators('indicators/registry.js'),
  indicators('indicators/builtins-ma.js'),
  indicators('indicators/builtins-osc.js'),
  indicators('indicators/builtins-osc2.js'),
  indicators('indicators/builtins-osc3.js'),
  indicators('indicators/builtins-osc4.js'),
  indicators('indicators/builtins-bands.js'),
  indicators('indicators/builtins-vol.js'),
  indicators('indicators/builtins-trend.js'),
  indicators('indicators/builtins-trend2.js'),
  indicators('indicators/builtins-trend3.js'),
  indicators('indicators/builtins-volume.js'),
  indicators('indicators/builtins-volume2.js'),
  indicators('indicators/builtins-osc5.js'),
  indicators('indicators/builtins-osc6.js'),
  indicators('indicators/builtins-levels.js'),
  indicators('indicators/builtins-time.js'),
  indicators('indicators/builtins-auto.js'),
  indicators('indicators/builtins-profile.js'),
  indicators('indicators/builtins-calendar.js'),
  indicators('indicators/builtins-divergence.js'),
  indicators('indicators/builtins-extra.js'),
  indicators('indicators/builtins-ratings.js'),
  indicators('indicators/builtins-candles.js'),
  indicators('indicators/builtins-candles-a.js'),
  indicators('indicators/builtins-candles-b.js'),
  indicators('indicators/builtins-candles-defs.js'),
  indicators('indicators/builtins-quorrel.js'),
  indicators('indicators/builtins-quorrel2.js'),
  indicators('indicators/builtins-misc2.js'),
  indicators('indicators/builtins-autolines.js'),
  indicators('indicators/builtins-performance.js'),
  indicators('indicators/community.js'),
  indicators('indicators/community2.js'),
  indicators('indicators/paint.js'),
  renderScript,
  script('chart-types.js', installChartTypes),
])

/** Renderer replacements installed after the last script, in this order. */
export const ENGINE_PATCHES: readonly EngineScriptRecord[] = Object.freeze([
  script('patchCalloutBorder', patchCalloutBorder),
  script('patchPositionTools', patchPositionTools),
  script('patchCycleTools', patchCycleTools),
])

/** The installers every engine runs. Modules are built into the page, so nothing is compiled. */
export function compileEngineScripts(): readonly EngineScriptRecord[] {
  return ENGINE_SCRIPTS
}

/** Storage for the scripts that lives and dies with one namespace. */
export function createMemoryStorage(): ScriptStorage {
  const map = new Map<string, string>()
  return {
    getItem: (key) => {
      const v = map.get(String(key))
      return v === undefined ? null : v
    },
    setItem: (key, value) => {
      map.set(String(key), String(value))
    },
    removeItem: (key) => {
      map.delete(String(key))
    },
  }
}

export interface ToolNamespaceOptions {
  /** The page's device pixel ratio, read at every access by the scripts. */
  readonly devicePixelRatio?: () => number
  /** The installers to run; the engine's list unless a test gives another. */
  readonly scripts?: readonly EngineScriptRecord[]
  readonly patches?: readonly EngineScriptRecord[]
}

function pageDevicePixelRatio(): number {
  const dpr = (globalThis as { devicePixelRatio?: unknown }).devicePixelRatio
  return typeof dpr === 'number' && Number.isFinite(dpr) && dpr > 0 ? dpr : 1
}

function scriptFailure(name: string, error: unknown): Error {
  const message = error instanceof Error ? error.message : String(error)
  return new Error('shell4 ' + name + ': ' + message, { cause: error })
}

/** A fresh namespace with its own memory storage, built by running every installer in order. */
export function createToolNamespace(options: ToolNamespaceOptions = {}): QZNamespace {
  const readDpr = options.devicePixelRatio ?? pageDevicePixelRatio
  const QZ: QZNamespace = { THEME: { ...CHART_THEME } }
  const window: ScriptWindow = Object.defineProperties({} as ScriptWindow, {
    QZ: { value: QZ, writable: true, enumerable: true },
    devicePixelRatio: {
      enumerable: true,
      get() {
        const v = readDpr()
        return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 1
      },
    },
  })
  const document: ScriptDocument = { getElementById: () => null }
  const env: ScriptEnv = { window, document, localStorage: createMemoryStorage() }
  for (const list of [options.scripts ?? ENGINE_SCRIPTS, options.patches ?? ENGINE_PATCHES]) {
    for (const record of list) {
      try {
        record.install(env)
      } catch (error) {
        throw scriptFailure(record.name, error)
      }
    }
  }
  return env.window.QZ
}
