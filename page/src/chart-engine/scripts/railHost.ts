// The tool rail's host: mounts the three rail scripts (glass.js, floating.js, rail.js) into one
// pane of the workspace against the engine's own namespace, in an environment scoped to the pane,
// and takes everything down again. The scripts are modules built into the page (its
// Content-Security-Policy compiles nothing at run time); the id prefix is a parameter of theirs.

import type { ChartEngine } from '../engine/ChartEngine'
import type { HideMode } from '../engine/types'
import { pageStorage } from '../../frame/storage'
import { languageInfo, type LanguageCode } from '../../i18n/languages'
import { installFloating } from './floating'
import { installGlass } from './glass'
import { installRail, type RailChart, type RailIds } from './rail'
import { recordedRailEnv, type RailEnv } from './railEnv'
import { createRailStorage, readFavoriteSeed } from './railStorage'
import { RAIL_TEXT, type RailNames, type RailText } from './railText'
import './rail.css'

export const MARKUP_MISSING = 'shell4 rail: the page markup is missing'
const ID_PREFIX = /^[A-Za-z][A-Za-z0-9_-]*$/

/** What each rail script is given: its environment and its ids. */
export interface RailScriptInput {
  readonly env: RailEnv
  readonly ids: PrefixedIds
  readonly text: RailText
  readonly names: RailNames | null
}

export type RailScript = (input: RailScriptInput) => void

export interface RailScriptRecord {
  readonly name: 'glass.js' | 'floating.js' | 'rail.js'
  readonly install: RailScript
}

/** The rail's SVG ids under one prefix, so several rails on a page never share one. */
export interface PrefixedIds {
  /** Lens filter ids start with this ("-lens-" after the prefix). */
  readonly lens: string
  readonly rail: RailIds
}

export const RAIL_SCRIPTS: readonly RailScriptRecord[] = Object.freeze([
  Object.freeze({ name: 'glass.js', install: ({ env, ids }: RailScriptInput) => installGlass(env, ids.lens) }),
  Object.freeze({ name: 'floating.js', install: ({ env, text }: RailScriptInput) => installFloating(env, text.dock) }),
  Object.freeze({ name: 'rail.js', install: ({ env, ids, text, names }: RailScriptInput) => installRail(env, ids.rail, text, names) }),
])

/** The ids of a prefix: a letter followed by letters, digits, "_" or "-". */
export function prefixRailSources(idPrefix: string): PrefixedIds {
  if (typeof idPrefix !== 'string' || !ID_PREFIX.test(idPrefix)) throw new Error('shell4 rail: bad id prefix ' + String(idPrefix))
  return Object.freeze({
    lens: idPrefix + '-lens-',
    rail: Object.freeze({ ico: idPrefix + '-ico', shape: idPrefix + '-rail-shape' }),
  })
}

const compiled = new Map<RailScriptRecord, RailScript>()

/** A rail script ready to run, made once per script and kept. */
export function compileRailScript(record: RailScriptRecord): RailScript {
  let run = compiled.get(record)
  if (!run) compiled.set(record, (run = record.install))
  return run
}

/** What the rail scripts ask of the engine, with every subscription kept for the dispose. */
export function createRailChartFacade(engine: ChartEngine, flash: (text: string) => void, stops: (() => void)[]): RailChart {
  return Object.freeze({
    setTool: (id: string | null, extra: string | number | null = null) => engine.setTool(id, extra),
    notify: () => engine.notify(),
    remove: (mode: HideMode) => engine.remove(mode),
    flash: (text: string) => flash(String(text)),
    onChange: (listener: () => void) => {
      const stop = engine.subscribe(listener)
      stops.push(stop)
      return stop
    },
  })
}

export interface RailMountOptions {
  /** The chart element; the pane's "kv2-chart" by default. */
  readonly chart?: HTMLElement | null
  /** Shows a short message over the chart. */
  readonly flash?: (text: string) => void
  readonly idPrefix: string
  /** The language of the rail's own texts; English by default. */
  readonly language?: LanguageCode
  /** The tool, group and section names in the page's language; the catalogue's titles without. */
  readonly names?: RailNames
}

export interface MountedToolRail {
  closeFlyout(): void
  dispose(): void
}

const RAIL_MARKUP = [
  ['span', 'kv2-rail-glass', null],
  ['span', 'kv2-rail-dot', 'railDot'],
  ['div', 'kv2-rail-items', 'railItems'],
] as const

/** The pane's shell: the pane itself when it carries the class, else the first inside it. */
function shellOf(pane: HTMLElement): HTMLElement | null {
  return pane.classList.contains('kv4') ? pane : pane.querySelector<HTMLElement>('.kv4')
}

/** The memory map of the rail host: where the rail's keys go while the page's storage fails. */
const memory = new Map<string, string>()

export function mountToolRail(engine: ChartEngine, pane: HTMLElement, options: RailMountOptions): MountedToolRail {
  const rails = pane?.querySelector?.<HTMLElement>('[data-kv4="toolRails"]') ?? null
  const chart = options.chart ?? pane?.querySelector?.<HTMLElement>('.kv2-chart') ?? null
  const shell = pane ? shellOf(pane) : null
  if (!rails || !chart || !shell) throw new Error(MARKUP_MISSING)
  const ids = prefixRailSources(options.idPrefix)
  const text = RAIL_TEXT[options.language ?? 'en'] ?? RAIL_TEXT.en
  const QZ = engine.qz
  const doc = pane.ownerDocument
  const railsStyle = rails.getAttribute('style')
  const stops: (() => void)[] = []
  let recorded: ReturnType<typeof recordedRailEnv> | null = null
  let favBar: HTMLElement | null = null
  let flyout: HTMLElement | null = null
  let escape: ((e: KeyboardEvent) => void) | null = null
  let disposed = false

  const dispose = () => {
    if (disposed) return
    disposed = true
    recorded?.release()
    for (const stop of stops.splice(0)) stop()
    if (escape) doc.defaultView?.removeEventListener('keydown', escape)
    favBar?.remove()
    flyout?.remove()
    for (const dock of pane.querySelectorAll('.kv2-toolbar-start > .kv4-dock')) dock.remove()
    rails.replaceChildren()
    if (railsStyle === null) rails.removeAttribute('style')
    else rails.setAttribute('style', railsStyle)
    delete QZ.chart
    delete QZ.closeFlyout
    delete QZ.floating
    delete QZ.glass
  }

  try {
    const nav = doc.createElement('nav')
    nav.dataset.kv4 = 'toolRail'
    nav.className = 'kv2-rail kv4-rail-tools'
    nav.setAttribute('aria-label', text.rail)
    nav.setAttribute('data-kvw-rail', '')
    for (const [tag, cls, key] of RAIL_MARKUP) {
      const el = doc.createElement(tag)
      el.className = cls
      if (key) el.dataset.kv4 = key
      if (tag === 'span') el.setAttribute('aria-hidden', 'true')
      nav.append(el)
    }
    rails.prepend(nav)
    favBar = doc.createElement('div')
    favBar.className = 'kv2-float kv4-fav-bar'
    favBar.hidden = true
    chart.append(favBar)
    flyout = doc.createElement('div')
    flyout.className = 'flyout'
    flyout.hidden = true
    // The menus sit beside the rail wherever the page reads; their texts read in the page's direction.
    flyout.dir = languageInfo(options.language ?? 'en').dir
    pane.append(flyout)
    const storage = createRailStorage(pageStorage(), memory, () => readFavoriteSeed(pageStorage()))
    recorded = recordedRailEnv({ QZ, pane, shell, chart, favBar, flyout, storage })
    QZ.chart = createRailChartFacade(engine, options.flash ?? (() => {}), stops)
    for (const record of RAIL_SCRIPTS) {
      try {
        compileRailScript(record)({ env: recorded.env, ids, text, names: options.names ?? null })
      } catch (error) {
        const message = error instanceof Error ? error.message : String(error)
        throw new Error('shell4 ' + record.name + ': ' + message, { cause: error })
      }
    }
    escape = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return
      const t = e.target as HTMLElement | null
      const tag = t?.tagName
      if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || t?.isContentEditable) return
      QZ.closeFlyout?.()
    }
    doc.defaultView?.addEventListener('keydown', escape)
  } catch (error) {
    dispose()
    throw error
  }
  return {
    closeFlyout: () => {
      if (!disposed) QZ.closeFlyout?.()
    },
    dispose,
  }
}
