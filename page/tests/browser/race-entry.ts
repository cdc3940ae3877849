// The page's shared stores in one window, wired to the other windows the way the app wires them,
// for the window race test: `window.race.apply(op, n)` makes one change, `window.race.views()`
// gives what this window holds, `window.race.stored()` what the shared storage holds.
import { onStorageChange, pageStorage } from '../../src/frame/storage'
import { createSettingsStore } from '../../src/settings/settingsStore'
import { parseSettings, SETTINGS_KEY } from '../../src/settings/settings'
import { createCustomColorStore, parseCustomColors, CUSTOM_COLORS_KEY } from '../../src/workspace/color/customColors'
import { addTabTemplate, captureTabTemplate, createTabTemplateStore, readTemplateList, removeTabTemplate, TAB_TEMPLATES_KEY } from '../../src/workspace/persistence/tabTemplates'
import { saveTabWorkspace, pruneWorkspaces, WriteLog } from '../../src/workspace/persistence/tabWorkspace'
import { WORKSPACE_KEY_PREFIX } from '../../src/workspace/persistence/document'
import { defaultWorkspace } from '../../src/workspace/model'
import { DEFAULT_RISK_SETTINGS, createRiskSettingsStore, RISK_SETTINGS_KEY, sanitizeRiskSettings } from '../../src/trading/risk'
import { platformAlertStore } from '../../src/alerts/alertStore'
import { chartAlertStore } from '../../src/alerts/chartAlertStore'
import { CHART_ALERT_KEY_PREFIX } from '../../src/alerts/chartAlertRule'
import { TEST_ACCOUNT, testAlert } from '../../src/alerts/fixtures'
import { clearTabHandoff, collectLiveTabIds, handoffIds, markTabHandoff, saveTabState, tabStorageKey } from '../../src/tabs/tabStorage'
import type { TabState } from '../../src/tabs/tabModel'
import { FAVORITE_SYMBOLS_KEY, createFavoriteSymbolStore, readFavoriteSymbols } from '../../src/workspace/picker/favoriteSymbols'

const storage = pageStorage()!
const label = new URLSearchParams(location.search).get('w') ?? 'main'
const settings = createSettingsStore(storage)
settings.follow()
const colours = createCustomColorStore(storage)
const templates = createTabTemplateStore(storage)
const favourites = createFavoriteSymbolStore(storage)
const SYMBOLS = ['EURUSD', 'XAUUSD', 'US500', 'GBPJPY', 'BTCUSD', 'USDJPY']
const risk = createRiskSettingsStore(storage)
const alerts = platformAlertStore(storage)
onStorageChange((c) => {
  if (c.key !== null) alerts.restoreStored(c.key)
})
let ruleNo = 0
const rules = chartAlertStore(storage, { newId: () => label + '-' + ++ruleNo })
onStorageChange((c) => {
  if (c.key === null || (c.key.startsWith(CHART_ALERT_KEY_PREFIX) && c.newValue === null)) rules.sync(null)
  else if (c.key.startsWith(CHART_ALERT_KEY_PREFIX)) rules.sync(c.key)
})
const T = 1_700_000_000_000
const data = captureTabTemplate(defaultWorkspace('EURUSD'), () => null, DEFAULT_RISK_SETTINGS)
const colour = (n: number) => '#' + (n * 2654435761 % 0xffffff).toString(16).padStart(6, '0')
const writes = new WriteLog()
writes.follow()
// This window's tabs: each with its stored workspace.
let tabs: TabState = { tabs: [], active: 0, nextNo: 1, instance: label }
const saveTabs = () => saveTabState(storage, tabs, tabStorageKey(label))

export type RaceOp =
  | 'favourite' | 'settings' | 'colour-add' | 'colour-remove' | 'template-add' | 'template-remove' | 'risk'
  | 'alert' | 'rule-arm' | 'rule-remove' | 'handoff-mark' | 'handoff-clear' | 'tab-open' | 'tab-close' | 'prune'

function apply(op: RaceOp, n: number): unknown {
  switch (op) {
    case 'favourite': {
      const name = SYMBOLS[n % SYMBOLS.length]!
      favourites.toggle(name)
      return name
    }
    case 'settings':
      settings.change({ alertVolume: n % 101, glass: 30 + (n % 61) })
      return settings.save()
    case 'colour-add':
      return colours.add({ hex: colour(n), alpha: 1 })
    case 'colour-remove': {
      const list = colours.get()
      const c = list[n % Math.max(1, list.length)]
      if (c) colours.remove(c)
      return c ?? null
    }
    case 'template-add':
      return templates.update((l) => addTabTemplate(l, 'T' + n, data))
    case 'template-remove': {
      const list = templates.get()
      const t = list[n % Math.max(1, list.length)]
      if (t) templates.update((l) => removeTabTemplate(l, t.name))
      return t?.name ?? null
    }
    case 'risk':
      return risk.saveSettings({ ...DEFAULT_RISK_SETTINGS, kvPendingExpiry: { mode: 'hours', hours: 1 + n, at: '' } })
    case 'alert':
      return alerts.add(testAlert(label + '-a' + n, T + n))
    case 'rule-arm':
      rules.arm(TEST_ACCOUNT, 'price', 'EURUSD', 1 + n / 1000, null, T + n)
      return null
    case 'rule-remove': {
      const list = rules.snapshot()
      const r = list[n % Math.max(1, list.length)]
      return r ? rules.remove(TEST_ACCOUNT, r.id) : null
    }
    case 'handoff-mark':
      return markTabHandoff(storage, 'h' + (n % 5), Date.now())
    case 'handoff-clear':
      return clearTabHandoff(storage, 'h' + (n % 5), Date.now())
    case 'tab-open': {
      const id = label + '-t' + n
      tabs = { ...tabs, tabs: [...tabs.tabs, { key: tabs.nextNo, id, no: tabs.nextNo, name: null, page: 'trading', symbol: null }], nextNo: tabs.nextNo + 1 }
      saveTabs()
      saveTabWorkspace(storage, id, defaultWorkspace('EURUSD'), () => null)
      return id
    }
    case 'tab-close': {
      if (tabs.tabs.length <= 1) return null
      const gone = tabs.tabs[n % tabs.tabs.length]!
      tabs = { ...tabs, tabs: tabs.tabs.filter((t) => t !== gone), active: 0 }
      saveTabs()
      return gone.id
    }
    case 'prune':
      return pruneWorkspaces(storage, collectLiveTabIds(storage), { own: tabs.tabs.map((t) => t.id), writes })
  }
}

function views() {
  return {
    settings: settings.get().saved,
    colours: colours.get(),
    favourites: favourites.get(),
    templates: templates.get().map((t) => t.name),
    risk: risk.getSettings(),
    alerts: alerts.list(TEST_ACCOUNT).map((a) => a.id).sort(),
    rules: rules.snapshot().map((r) => r.id).sort(),
    tabs: tabs.tabs.map((t) => t.id),
  }
}

function stored() {
  const keys = Object.keys(localStorage)
  return {
    settings: parseSettings(localStorage.getItem(SETTINGS_KEY)).settings,
    colours: parseCustomColors(localStorage.getItem(CUSTOM_COLORS_KEY)),
    favourites: readFavoriteSymbols(localStorage.getItem(FAVORITE_SYMBOLS_KEY)),
    templates: readTemplateList(localStorage.getItem(TAB_TEMPLATES_KEY)).map((t) => t.name),
    risk: sanitizeRiskSettings(JSON.parse(localStorage.getItem(RISK_SETTINGS_KEY) ?? 'null')),
    alerts: keys.filter((k) => k.startsWith('kestrelvane.alerts.v1:')).map((k) => JSON.parse(localStorage.getItem(k)!).id).sort(),
    rules: keys.filter((k) => k.startsWith(CHART_ALERT_KEY_PREFIX)).map((k) => JSON.parse(localStorage.getItem(k)!).id).sort(),
    handoff: handoffIds(storage, Date.now()).sort(),
    workspaces: keys.filter((k) => k.startsWith(WORKSPACE_KEY_PREFIX)).map((k) => k.slice(WORKSPACE_KEY_PREFIX.length)).sort(),
  }
}

// The tab list is stored at once, as a window's page does when it starts.
tabs = { ...tabs, tabs: [{ key: 1, id: label + '-t0', no: 1, name: null, page: 'trading', symbol: null }], nextNo: 2 }
saveTabs()
saveTabWorkspace(storage, label + '-t0', defaultWorkspace('EURUSD'), () => null)
;(window as unknown as { race: unknown }).race = { apply, views, stored, label }
