// A workspace as it opens: the tab's stored layout, else one pane on the tab's symbol, with the
// shared sync defaults over it; and the symbol a sample pane shows.
import { SAMPLE_CHART_SYMBOLS, sampleSymbol, type ChartState } from '../../chart-engine/index'
import type { PageStorage } from '../../frame/storage'
import { defaultWorkspace, type WorkspaceLayoutState } from '../model'
import { applySharedSync, loadTabWorkspace, readSharedSync } from '../persistence'

export type WorkspaceMode = 'live' | 'sample'

/** The sample symbols are the only ones a sample pane shows; anything else shows the first. */
export function sampleSymbolFor(symbol: string | null | undefined): string {
  return symbol && sampleSymbol(symbol) ? symbol : SAMPLE_CHART_SYMBOLS[0]!.symbol
}

export interface InitialWorkspace {
  readonly state: WorkspaceLayoutState
  readonly charts: Readonly<Record<string, ChartState>>
}

export function initialWorkspace(storage: PageStorage | null, tabId: string | null, mode: WorkspaceMode, tabSymbol: string | null): InitialWorkspace {
  const stored = tabId ? loadTabWorkspace(storage, tabId) : null
  const base = stored?.state ?? defaultWorkspace(mode === 'sample' ? sampleSymbolFor(tabSymbol) : tabSymbol)
  return { state: applySharedSync(base, readSharedSync(storage)), charts: stored?.charts ?? {} }
}
