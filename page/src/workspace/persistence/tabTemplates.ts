// Tab templates: named snapshots of a whole workspace with the risk settings, a default one for
// the tab reset, and loading a template into a tab under new pane ids.
import { useSyncExternalStore } from 'react'
import { pageStorage, readJson, writeJson, type PageStorage } from '../../frame/storage'
import {
  addNamed,
  createNamedListStore,
  readNamedList,
  removeNamed,
  renameNamed,
  templateName,
  type NamedListStore,
  type NamedRename,
} from '../templates/namedList'
import { getRiskSettings, sanitizeRiskSettings, type RiskSettings } from '../../trading/risk'
import { freePaneNumber, MAX_PANE_NUMBER, paneIdOf, paneNumber, reducePaneMaps, usedPaneNumbers, withWorkspaceSync, type WorkspaceLayoutState } from '../model'
import { readWorkspaceDocument, workspaceText, type EngineOf, type PaneCharts } from './document'

export const TAB_TEMPLATES_KEY = 'kestrelvane.trading.tab-templates.v1'
export const TAB_TEMPLATE_DEFAULT_KEY = 'kestrelvane.trading.tab-template-default.v1'
export const MAX_TAB_TEMPLATES = 30

export interface TabTemplateData {
  /** A workspace document as a JSON value. */
  readonly workspace: Readonly<Record<string, unknown>>
  readonly risk: RiskSettings
}

export interface TabTemplate {
  readonly name: string
  readonly data: TabTemplateData
}

export { sameTemplateName, templateName, type TemplateNameError } from '../templates/namedList'

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** Checked template data: a workspace that survives a JSON round trip and reads, and sanitised risk settings. */
export function checkTemplateData(value: unknown): TabTemplateData | null {
  if (!isObject(value) || !isObject(value.workspace)) return null
  let workspace: unknown
  try {
    workspace = JSON.parse(JSON.stringify(value.workspace)) as unknown
  } catch {
    return null
  }
  if (!isObject(workspace) || !readWorkspaceDocument(workspace)) return null
  return { workspace, risk: sanitizeRiskSettings(value.risk) }
}

/** The stored list read back; anything unreadable is an empty list, bad entries are skipped. */
export function readTemplateList(text: string | null): TabTemplate[] {
  return readNamedList(text, MAX_TAB_TEMPLATES, (name, entry) => {
    const data = checkTemplateData(entry.data)
    return data ? { name, data } : null
  })
}

// List operations: pure, returning the list unchanged when they cannot act --------------------

/** Adds under the cleaned name at the end, replacing a template of the same name; the last 30 stay. */
export function addTabTemplate(list: readonly TabTemplate[], name: string, data: unknown): readonly TabTemplate[] {
  const clean = templateName(name)
  const checked = checkTemplateData(data)
  if (clean === null || !checked) return list
  return addNamed(list, { name: clean, data: checked }, MAX_TAB_TEMPLATES)
}

export function removeTabTemplate(list: readonly TabTemplate[], name: string): readonly TabTemplate[] {
  return removeNamed(list, name)
}

export type RenameResult = NamedRename<TabTemplate>

export function renameTabTemplate(list: readonly TabTemplate[], from: string, to: string): RenameResult {
  return renameNamed(list, from, to)
}

// The store ------------------------------------------------------------------------------------

export type TabTemplateStore = NamedListStore<TabTemplate>

/** A window's template store over the storage; `follow` takes up other windows' writes. */
export function createTabTemplateStore(storage: PageStorage | null, follow = true): TabTemplateStore {
  return createNamedListStore(storage, TAB_TEMPLATES_KEY, readTemplateList, follow, MAX_TAB_TEMPLATES)
}

let pageStore: TabTemplateStore | null = null

export function tabTemplateStore(): TabTemplateStore {
  pageStore ??= createTabTemplateStore(pageStorage())
  return pageStore
}

export function useTabTemplates(): [readonly TabTemplate[], TabTemplateStore] {
  const store = tabTemplateStore()
  return [useSyncExternalStore(store.subscribe, store.get, store.get), store]
}

/** The default template, or null when none is stored or it does not check. */
export function readDefaultTemplate(storage: PageStorage | null = pageStorage()): TabTemplateData | null {
  const stored = readJson(storage, TAB_TEMPLATE_DEFAULT_KEY)
  return stored === undefined ? null : checkTemplateData(stored)
}

/** Stores the data as the default template; true when stored. */
export function saveDefaultTemplate(data: unknown, storage: PageStorage | null = pageStorage()): boolean {
  const checked = checkTemplateData(data)
  return checked !== null && writeJson(storage, TAB_TEMPLATE_DEFAULT_KEY, checked)
}

// Workspace actions of the template menu -------------------------------------------------------

/** The current workspace, with every pane's exported chart, and the risk settings as template data. */
export function captureTabTemplate(state: WorkspaceLayoutState, engineOf: EngineOf, risk: unknown = getRiskSettings()): TabTemplateData {
  return { workspace: JSON.parse(workspaceText(state, engineOf)) as Record<string, unknown>, risk: sanitizeRiskSettings(risk) }
}

export interface TemplateLoad {
  readonly state: WorkspaceLayoutState
  /** The saved charts for the new panes' engines, by new pane id. */
  readonly charts: PaneCharts
  /** The risk settings the template brings; null when the workspace keeps the current ones. */
  readonly risk: RiskSettings | null
}

/** Numbers for `count` new panes that the tab does not use, from its next id or from 1 near the top. */
function newPaneNumbers(current: WorkspaceLayoutState, count: number): number[] {
  const used = usedPaneNumbers(current.panes)
  let start = current.nextId + count >= MAX_PANE_NUMBER + 1 ? 1 : current.nextId
  const out: number[] = []
  for (let k = 0; k < count; k++) {
    const n = freePaneNumber(used, start)
    used.add(n)
    out.push(n)
    start = n + 1
  }
  return out
}

/**
 * The template's workspace as the tab's new state, its panes under ids the tab does not use,
 * with the tab's own workspace switches; null when the template's workspace does not read.
 */
export function loadTabTemplate(current: WorkspaceLayoutState, data: unknown): TemplateLoad | null {
  const checked = checkTemplateData(data)
  const loaded = checked ? readWorkspaceDocument(checked.workspace) : null
  if (!checked || !loaded) return null
  const numbers = newPaneNumbers(current, loaded.state.panes.length)
  const ids = new Map(loaded.state.panes.map((p, k) => [p.id, paneIdOf(numbers[k]!)]))
  const panes = loaded.state.panes.map((p) => ({ ...p, id: ids.get(p.id)! }))
  const charts: Record<string, PaneCharts[string]> = {}
  for (const [id, chart] of Object.entries(loaded.charts)) {
    const to = ids.get(id)
    if (to) charts[to] = chart
  }
  const { sync: _template, railClosed: _rail, ...rest } = loaded.state
  const state: WorkspaceLayoutState = {
    ...rest,
    panes,
    active: ids.get(loaded.state.active) ?? panes[0]!.id,
    maximized: loaded.state.maximized === null ? null : (ids.get(loaded.state.maximized) ?? null),
    nextId: Math.max(...panes.map((p) => paneNumber(p.id))) + 1,
    ...(loaded.state.railClosed === true ? { railClosed: true as const } : {}),
  }
  // The panes keep their own switches, reduced against this tab's workspace switches.
  return { state: reducePaneMaps(withWorkspaceSync(state, current.sync ?? {})), charts, risk: checked.risk }
}

/** The tab reset: the default template when one loads, else one pane like the active one under a new id. */
export function resetTabWorkspace(current: WorkspaceLayoutState, defaultTemplate: TabTemplateData | null = readDefaultTemplate()): TemplateLoad {
  const fromDefault = defaultTemplate ? loadTabTemplate(current, defaultTemplate) : null
  if (fromDefault) return fromDefault
  const active = current.panes.find((p) => p.id === current.active) ?? current.panes[0]!
  const [n] = newPaneNumbers(current, 1)
  const id = paneIdOf(n!)
  const state: WorkspaceLayoutState = {
    layout: '1',
    panes: [{ id, symbol: active.symbol, tf: active.tf }],
    active: id,
    maximized: null,
    sizes: [0.5, 0.5],
    nextId: n! + 1,
    ...(current.railClosed === true ? { railClosed: true as const } : {}),
    ...(current.sync && Object.keys(current.sync).length > 0 ? { sync: current.sync } : {}),
  }
  return { state, charts: {}, risk: null }
}
