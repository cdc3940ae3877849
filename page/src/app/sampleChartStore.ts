// Until the trading workspace arrives, a trading tab's sample chart keeps its saved chart where the
// workspace will look for it: as the active pane's chart in the tab's stored workspace.
import type { ChartState } from '../chart-engine/index'
import type { ChartStateStore } from '../chart-engine/sample/SampleChart'
import { pageStorage } from '../frame/storage'
import { defaultWorkspace } from '../workspace/model'
import { loadTabWorkspace, saveTabWorkspace } from '../workspace/persistence'

export function sampleChartStore(tabId: string, symbol: string | null): ChartStateStore {
  return {
    load() {
      const stored = loadTabWorkspace(pageStorage(), tabId)
      return stored ? (stored.charts[stored.state.active] ?? null) : null
    },
    save(chart: ChartState) {
      const storage = pageStorage()
      const stored = loadTabWorkspace(storage, tabId)
      const state = stored?.state ?? defaultWorkspace(symbol)
      // The other panes keep the charts they were stored with.
      saveTabWorkspace(storage, tabId, state, (paneId) => {
        if (paneId === state.active) return { exportState: () => chart }
        const other = stored?.charts[paneId]
        return other ? { exportState: () => other } : null
      })
    },
  }
}
