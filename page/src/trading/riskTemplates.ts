// Named risk templates and the default risk settings, kept in the page storage and shared by
// every window.
import { useSyncExternalStore } from 'react'
import { isRecord } from '../frame/check'
import { onStorageChange, pageStorage, readText, writeText, type PageStorage } from '../frame/storage'
import { createStore } from '../frame/store'
import { sameTemplateName, templateName } from '../workspace/persistence/tabTemplates'
import { DEFAULT_RISK_SETTINGS, sanitizeRiskSettings, type RiskSettings } from './risk'

export const RISK_TEMPLATES_KEY = 'kestrelvane.risk-management.templates.v1'
export const RISK_DEFAULT_KEY = 'kestrelvane.risk-management.default.v1'
export const MAX_RISK_TEMPLATES = 50

export interface RiskTemplate {
  readonly name: string
  readonly settings: RiskSettings
}

/** The stored list read back: the first 50 entries looked at, unnamed and repeated names skipped. */
export function readRiskTemplates(text: string | null): RiskTemplate[] {
  if (text === null) return []
  let doc: unknown
  try {
    doc = JSON.parse(text)
  } catch {
    return []
  }
  if (!isRecord(doc) || !Array.isArray(doc.templates)) return []
  const out: RiskTemplate[] = []
  for (const entry of doc.templates.slice(0, MAX_RISK_TEMPLATES)) {
    if (!isRecord(entry)) continue
    const name = templateName(entry.name)
    if (name === null || out.some((t) => sameTemplateName(t.name, name))) continue
    out.push({ name, settings: sanitizeRiskSettings(entry.settings) })
  }
  return out
}

/** Saves under the cleaned name at the end, replacing one of the same name in any case; the last 50 stay. */
export function saveRiskTemplate(list: readonly RiskTemplate[], name: string, settings: unknown): readonly RiskTemplate[] {
  const clean = templateName(name)
  if (clean === null) return list
  return [...list.filter((t) => !sameTemplateName(t.name, clean)), { name: clean, settings: sanitizeRiskSettings(settings) }].slice(-MAX_RISK_TEMPLATES)
}

export function removeRiskTemplate(list: readonly RiskTemplate[], name: string): readonly RiskTemplate[] {
  return list.some((t) => t.name === name) ? list.filter((t) => t.name !== name) : list
}

export type RiskRename = { readonly ok: true; readonly list: readonly RiskTemplate[]; readonly name: string } | { readonly ok: false; readonly error: 'empty' | 'missing' | 'exists' }

export function renameRiskTemplate(list: readonly RiskTemplate[], from: string, to: string): RiskRename {
  const clean = templateName(to)
  if (clean === null) return { ok: false, error: 'empty' }
  const index = list.findIndex((t) => t.name === from)
  if (index < 0) return { ok: false, error: 'missing' }
  if (list.some((t, k) => k !== index && sameTemplateName(t.name, clean))) return { ok: false, error: 'exists' }
  return { ok: true, name: clean, list: list.map((t, k) => (k === index ? { ...t, name: clean } : t)) }
}

export interface RiskTemplateStore {
  get(): readonly RiskTemplate[]
  subscribe(listener: () => void): () => void
  /** Replaces the list by `change(list)` and writes it; a failed write keeps the list in memory. */
  update(change: (list: readonly RiskTemplate[]) => readonly RiskTemplate[]): void
}

/** A window's template store; `follow` takes up other windows' writes and a cleared storage. */
export function createRiskTemplateStore(storage: PageStorage | null, follow = true): RiskTemplateStore {
  const store = createStore<readonly RiskTemplate[]>(() => readRiskTemplates(readText(storage, RISK_TEMPLATES_KEY)))
  if (follow) {
    onStorageChange((change) => {
      if (change.key === RISK_TEMPLATES_KEY || change.key === null) store.set(readRiskTemplates(change.key === null ? null : change.newValue))
    })
  }
  return {
    get: store.get,
    subscribe: store.subscribe,
    update(change) {
      const next = change(store.get())
      if (next === store.get()) return
      store.set(next)
      writeText(storage, RISK_TEMPLATES_KEY, JSON.stringify({ schema: 1, templates: next }))
    },
  }
}

let pageTemplates: RiskTemplateStore | null = null

export function riskTemplateStore(): RiskTemplateStore {
  pageTemplates ??= createRiskTemplateStore(pageStorage())
  return pageTemplates
}

export function useRiskTemplates(store: RiskTemplateStore = riskTemplateStore()): readonly RiskTemplate[] {
  return useSyncExternalStore(store.subscribe, store.get, store.get)
}

/** The stored default settings (read at each use, so another window's default counts), else the built-in ones. */
export function readRiskDefault(storage: PageStorage | null = pageStorage()): RiskSettings {
  const text = readText(storage, RISK_DEFAULT_KEY)
  if (text === null) return DEFAULT_RISK_SETTINGS
  try {
    return sanitizeRiskSettings(JSON.parse(text) as unknown)
  } catch {
    return DEFAULT_RISK_SETTINGS
  }
}

/** Stores the default settings; true when written. */
export function saveRiskDefault(settings: unknown, storage: PageStorage | null = pageStorage()): boolean {
  return writeText(storage, RISK_DEFAULT_KEY, JSON.stringify(sanitizeRiskSettings(settings)))
}
