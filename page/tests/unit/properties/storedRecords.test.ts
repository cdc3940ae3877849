// Every reader of a stored record under hostile texts: it never throws, never touches the shared
// prototype, and what it returns is a record it would read back unchanged after writing it.
import { describe, it, expect } from 'vitest'
import { check, expectNoPollution, expectPlain, fc, hostileText, viaJson } from './hostile'
import { platformAlertStore } from '../../../src/alerts/alertStore'
import { SOUND_TEMPLATE_PREFIX, chartAlertSoundTemplates, isTemplateName } from '../../../src/alerts/soundTemplates'
import { parseAlert } from '../../../src/alerts/alertModel'
import { memoryStorage } from '../../../src/frame/storage'
import { DEFAULT_SETTINGS, SETTINGS_KEY, loadSettings, parseSettings, saveSettings, storedSettingsDocument } from '../../../src/settings/settings'
import { LIVE_TERMINALS_KEY, readStoredTerminals } from '../../../src/account/storedTerminals'
import { FAVORITE_FONTS_KEY, TYPING_STYLE_KEY, readFavoriteFonts, readTypingStyle } from '../../../src/journal/editorPrefs'
import { parseCustomColors } from '../../../src/workspace/color/customColors'
import { alertKey, parseStoredAlert } from '../../../src/alerts/alertModel'
import { chartAlertKey, parseChartAlertSound, parseStoredRule, type ChartAlertRule } from '../../../src/alerts/chartAlertRule'
import { TEST_ACCOUNT, testAlert } from '../../../src/alerts/fixtures'
import { parseTabState, parseTransferTab, storedTabText } from '../../../src/tabs/tabStorage'
import { parseWorkspaceText, workspaceText, type LoadedWorkspace } from '../../../src/workspace/persistence/document'
import { readTemplateList } from '../../../src/workspace/persistence/tabTemplates'
import { SHARED_SYNC_KEY, readSharedSync } from '../../../src/workspace/persistence/sharedSync'
import { parseFloatPosition } from '../../../src/workspace/kit/floatingBar'
import { LAST_TABS_KEY, createLastTabStore } from '../../../src/workspace/persistence/lastTab'
import { defaultWorkspace } from '../../../src/workspace/model'
import { DEFAULT_RISK_SETTINGS, sanitizeRiskSettings } from '../../../src/trading/risk'
import { normalizeColumnWidths } from '../../../src/portfolio/columnWidths'
import { BROKER_OFFSETS_KEY, brokerOffsetKey, createBrokerOffsetStore } from '../../../src/market/brokerTime'
import { sanitizeChartState, sanitizeDrawing } from '../../../src/chart-engine/engine/chartState'
import { readFavoriteSymbols } from '../../../src/workspace/picker/favoriteSymbols'

const withKey = (key: string, text: string | null) => memoryStorage(text === null ? {} : { [key]: text })
const parseOr = (text: string | null): unknown => {
  if (text === null) return undefined
  try {
    return JSON.parse(text) as unknown
  } catch {
    return undefined
  }
}

const T = 1_700_000_000_000
const H = 3_600_000
const rule: ChartAlertRule = { accountKey: TEST_ACCOUNT, id: 'r-1', kind: 'price', symbol: 'EURUSD', target: 1.1, armedAt: T, dueAt: null, sound: 'chime', repeats: 2, volume: 40, alertName: 'Gold' }
const timeRule: ChartAlertRule = { ...rule, id: 'r-2', kind: 'time', target: T + 5 * H, dueAt: T + 2 * H }
const alerts = [
  testAlert('a-1', T),
  testAlert('a-2', T, { category: 'price', kind: 'position-levels-changed', positionId: 7, levels: { before: { sl: 1, tp: 2 }, after: { sl: 1.5, tp: 2.5 } }, levelImpact: { currency: 'USD', before: { sl: -3, tp: 4 }, after: { sl: null, tp: 5 } } }),
  testAlert('a-3', T, { category: 'price', kind: 'chart-price', symbol: 'EURUSD', alertName: 'Gold', chartSound: { tone: 'bell', repeats: 2, volume: 50 } }),
]

const chart = sanitizeChartState({
  version: 1,
  chartType: 'candles',
  rail: { magnet: true, magnetMode: 2, locked: false },
  view: { minimized: ['u1'] },
  paneStyles: { p: { line: '#aabbcc' } },
  indicators: [{ id: 'ma', uid: 'u1', inputs: { length: 5 } }],
  drawings: { EURUSD: [{ id: 1, type: 'LineToolTrendLine', pts: [{ t: T, p: 1.1 }, { t: T + H, p: 1.2 }], props: { linecolor: '#ff0000', linewidth: 2 } }] },
})!
const workspace = (symbol: string | null) => workspaceText(defaultWorkspace(symbol), () => ({ exportState: () => chart }))
const loadedText = (w: LoadedWorkspace) => workspaceText(w.state, (id) => { const c = w.charts[id]; return c ? { exportState: () => c } : null })

interface Reader {
  name: string
  valids: unknown[]
  /** The record read from a stored text. */
  read(text: string | null): unknown
  /** The stored text of a record read before. */
  write(record: never): string | null
  /** Numbers that may be other than finite in the result. */
  nonFinite?: boolean
}

const readers: Reader[] = [
  {
    name: 'settings',
    valids: [storedSettingsDocument({ ...DEFAULT_SETTINGS, language: 'ar', alertVolume: 0, glass: 90 }), { version: 1, settings: { theme: 'light' } }],
    read: (t) => parseSettings(t).settings,
    write: (s: never) => JSON.stringify(storedSettingsDocument(s)),
  },
  {
    name: 'live terminal list',
    valids: [{ paths: ['C:\\MT5\\terminal64.exe', 'D:\\Other\\terminal64.exe'], active: 'D:\\Other\\terminal64.exe' }],
    read: (t) => readStoredTerminals(withKey(LIVE_TERMINALS_KEY, t)),
    write: (r: never) => JSON.stringify(r),
  },
  {
    name: 'journal typing style',
    valids: [{ font: 'Georgia', size: 14 }, { font: null, size: 9 }],
    read: (t) => readTypingStyle(withKey(TYPING_STYLE_KEY, t)),
    write: (r: never) => JSON.stringify(r),
  },
  {
    name: 'journal favourite fonts',
    valids: [['Georgia', 'Arial', 'Segoe UI']],
    read: (t) => readFavoriteFonts(withKey(FAVORITE_FONTS_KEY, t)),
    write: (r: never) => JSON.stringify(r),
  },
  {
    name: 'favourite symbols',
    valids: [{ version: 1, symbols: ['EURUSD', 'XAU.m#1', 'US500'] }],
    read: (t) => readFavoriteSymbols(t),
    write: (symbols: never) => JSON.stringify({ version: 1, symbols }),
  },
  {
    name: 'custom colours',
    valids: [{ version: 1, colors: ['#aabbcc', '#AABBCC80', '#000000'] }],
    read: (t) => parseCustomColors(t),
    write: (colors: never) => JSON.stringify({ version: 1, colors }),
  },
  ...alerts.map((a): Reader => ({
    name: 'platform alert ' + a.id,
    valids: [a],
    read: (t) => parseStoredAlert(alertKey(a.accountKey, a.id), t),
    write: (r: never) => JSON.stringify(r),
  })),
  ...[rule, timeRule].map((r): Reader => ({
    name: 'chart alert rule ' + r.id,
    valids: [r, { ...r, sound: undefined, repeats: undefined }],
    read: (t) => parseStoredRule(chartAlertKey(r.accountKey, r.id), t),
    write: (x: never) => JSON.stringify(x),
  })),
  {
    name: 'alert sound template and default',
    valids: [{ tone: 'bell', repeats: 3, volume: 20, alertName: 'Gold' }, { tone: 'silent', repeats: 1 }],
    read: (t) => parseChartAlertSound(parseOr(t)),
    write: (x: never) => JSON.stringify(x),
  },
  {
    name: 'tabs of a window',
    valids: [
      { schemaVersion: 1, instance: 'w', active: 1, nextNo: 5, tabs: [{ id: 'w-1', no: 1, name: 'Gold desk', page: 'trading', symbol: 'XAUUSD' }, { id: 'w-3', no: 3, name: null, page: 'dashboard', symbol: null }] },
    ],
    read: (t) => parseTabState(t),
    write: (s: never) => (s === null ? null : storedTabText(s)),
  },
  {
    name: 'tab in transfer',
    valids: [{ id: 'w-1', no: 1, name: 'Gold', page: 'trading', symbol: 'XAUUSD' }],
    read: (t) => parseTransferTab(parseOr(t)),
    write: (x: never) => JSON.stringify(x),
  },
  {
    name: 'workspace document',
    valids: [JSON.parse(workspace('EURUSD')), JSON.parse(workspace(null))],
    read: (t) => parseWorkspaceText(t),
    write: (w: never) => (w === null ? null : loadedText(w)),
  },
  {
    name: 'tab templates',
    valids: [{ templates: [{ name: 'Morning', data: { workspace: JSON.parse(workspace('EURUSD')), risk: DEFAULT_RISK_SETTINGS } }, { name: 'Late', data: { workspace: JSON.parse(workspace(null)), risk: {} } }] }],
    read: (t) => readTemplateList(t),
    write: (templates: never) => JSON.stringify({ templates }),
  },
  {
    name: 'shared sync switches',
    valids: [{ move: true, symbol: false }, {}],
    read: (t) => readSharedSync(withKey(SHARED_SYNC_KEY, t)),
    write: (x: never) => JSON.stringify(x),
  },
  {
    name: 'floating bar position',
    valids: [{ v: 1, x: 10, y: -20 }],
    read: (t) => parseFloatPosition(parseOr(t)),
    write: (p: { x: number; y: number } | null) => (p === null ? null : JSON.stringify({ v: 1, ...p })) as never,
  },
  {
    name: 'last tabs',
    valids: [{ version: 1, tabs: { 'dock': 'positions', 'journal': 'notes' } }],
    read: (t) => {
      const s = createLastTabStore(withKey(LAST_TABS_KEY, t))
      return ['dock', 'journal', '__proto__', 'constructor'].map((k) => s.get(k))
    },
    write: () => null,
  },
  {
    name: 'risk settings',
    valids: [DEFAULT_RISK_SETTINGS],
    read: (t) => sanitizeRiskSettings(parseOr(t)),
    write: (x: never) => JSON.stringify(x),
  },
  {
    name: 'column widths',
    valids: [{ 'positions:ticket': 100, 'orders:price': 480, 'history:trade': 48 }],
    read: (t) => normalizeColumnWidths(parseOr(t)),
    write: (x: never) => JSON.stringify(x),
  },
  {
    name: 'broker offsets',
    valids: [{ [brokerOffsetKey('C:\\MT5\\terminal64.exe', 'Demo')]: { offsetMs: 2 * H, measuredAt: T }, [brokerOffsetKey('D:\\x', 'Real')]: { offsetMs: -1.5 * H, measuredAt: T } }],
    read: (t) => {
      const s = createBrokerOffsetStore(() => withKey(BROKER_OFFSETS_KEY, t))
      return [['C:\\MT5\\terminal64.exe', 'Demo'], ['D:\\x', 'Real'], ['__proto__', '']].map(([p, srv]) => {
        s.activate(p!, srv!)
        return s.get().offsetMs
      })
    },
    write: () => null,
  },
  {
    name: 'chart state',
    valids: [chart],
    read: (t) => sanitizeChartState(parseOr(t)),
    write: (x: never) => JSON.stringify(x),
  },
  {
    name: 'drawing',
    valids: chart.drawings.EURUSD!,
    read: (t) => sanitizeDrawing(parseOr(t)),
    write: (x: never) => JSON.stringify(x),
  },
]

describe('stored record readers under hostile texts', () => {
  it.each(readers.map((r) => [r.name, r] as const))('%s: never throws, and what it reads survives write then read', async (_name, r) => {
    await check(hostileText(r.valids), (text) => {
      const record = r.read(text)
      expectNoPollution()
      expectPlain(record, r.nonFinite)
      const again = r.write(record as never)
      if (again !== null) expect(r.read(again)).toEqual(record)
    })
  })

  it.each(readers.map((r) => [r.name, r] as const))('%s: a valid record reads as itself after a write', (_name, r) => {
    for (const v of r.valids) {
      const record = r.read(JSON.stringify(v))
      const again = r.write(record as never)
      if (again !== null) expect(r.read(again)).toEqual(record)
    }
  })

  it('the alert store takes in only valid alerts from other windows\' texts', async () => {
    await check(fc.array(hostileText(alerts), { maxLength: 4 }), (texts) => {
      const store = platformAlertStore(memoryStorage())
      for (const [i, t] of texts.entries()) store.restore(alertKey(TEST_ACCOUNT, 'a-' + (i + 1)), t)
      for (const a of store.list(TEST_ACCOUNT)) expect(parseAlert(viaJson(a))).toEqual(a)
      expectNoPollution()
    })
  })

  it('the sound templates list only valid templates with valid names', async () => {
    const name = fc.oneof(fc.constantFrom('Bell', ' Gold ', '', '\u202e', 'x'.repeat(65), '__proto__'), fc.string({ maxLength: 8 }))
    await check(fc.array(fc.tuple(name, hostileText([{ tone: 'bell', repeats: 2 }])), { maxLength: 4 }), (entries) => {
      const items: Record<string, string> = {}
      for (const [n, t] of entries) if (t !== null) items[SOUND_TEMPLATE_PREFIX + n] = t
      const list = chartAlertSoundTemplates(memoryStorage(items)).list()
      for (const t of list) {
        expect(isTemplateName(t.name)).toBe(true)
        expect(parseChartAlertSound(viaJson(t))).not.toBeNull()
      }
      expectNoPollution()
    })
  })

  it('settings with a failing storage read as the defaults with the unavailable reason', () => {
    const s = memoryStorage()
    s.getItem = () => {
      throw new Error('denied')
    }
    expect(loadSettings(s)).toEqual({ settings: DEFAULT_SETTINGS, issue: { kind: 'unavailable' } })
    expect(saveSettings(null, DEFAULT_SETTINGS)).toBe(false)
    expect(SETTINGS_KEY).toBe('kestrelvane.prototype.settings')
  })
})
