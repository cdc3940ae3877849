// Named risk templates and the default risk settings, kept in the page storage and shared by
// every window.
import { useSyncExternalStore } from 'react'
import { pageStorage, readJson, writeJson, type PageStorage } from '../frame/storage'
import {
  addNamed,
  createNamedListStore,
  readNamedList,
  removeNamed,
  renameNamed,
  templateName,
  type NamedListStore,
  type NamedRename,
} from '../workspace/templates/namedList'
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
  return readNamedList(text, MAX_RISK_TEMPLATES, (name, entry) => ({ name, settings: sanitizeRiskSettings(entry.settings) }))
}

/** Saves under the cleaned name at the end, replacing one of the same name in any case; the last 50 stay. */
export function saveRiskTemplate(list: readonly RiskTemplate[], name: string, settings: unknown): readonly RiskTemplate[] {
  const clean = templateName(name)
  return clean === null ? list : addNamed(list, { name: clean, settings: sanitizeRiskSettings(settings) }, MAX_RISK_TEMPLATES)
}

export const removeRiskTemplate: (list: readonly RiskTemplate[], name: string) => readonly RiskTemplate[] = removeNamed

export function renameRiskTemplate(list: readonly RiskTemplate[], from: string, to: string): NamedRename<RiskTemplate> {
  return renameNamed(list, from, to)
}

export type RiskTemplateStore = NamedListStore<RiskTemplate>

/** A window's template store; `follow` takes up other windows' writes and a cleared storage. */
export function createRiskTemplateStore(storage: PageStorage | null, follow = true): RiskTemplateStore {
  return createNamedListStore(storage, RISK_TEMPLATES_KEY, readRiskTemplates, follow, MAX_RISK_TEMPLATES)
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
  const stored = readJson(storage, RISK_DEFAULT_KEY)
  return stored === undefined ? DEFAULT_RISK_SETTINGS : sanitizeRiskSettings(stored)
}

/** Stores the default settings; true when written. */
export function saveRiskDefault(settings: unknown, storage: PageStorage | null = pageStorage()): boolean {
  return writeJson(storage, RISK_DEFAULT_KEY, sanitizeRiskSettings(settings))
}
