// Every store of the page over one storage whose faults change at random between changes: the
// session keeps working in memory with nothing of it lost, a store never claims a save the
// storage does not hold, and a reload after the faults end finds a whole record, old or new.
import { describe, it, expect, vi, beforeAll, afterAll } from 'vitest'
import { FEW_RUNS, check, fc } from './hostile'
import { FAULTS, faultyStorage, type Fault, type FaultyStorage } from './faultyStorage'
import type { PageStorage } from '../../../src/frame/storage'
import { SETTINGS_KEY, parseSettings } from '../../../src/settings/settings'
import { createSettingsStore } from '../../../src/settings/settingsStore'
import { createCustomColorStore } from '../../../src/workspace/color/customColors'
import { chartAlertStore } from '../../../src/alerts/chartAlertStore'
import { platformAlertStore } from '../../../src/alerts/alertStore'
import { TEST_ACCOUNT, testAlert } from '../../../src/alerts/fixtures'
import { chartAlertSoundTemplates } from '../../../src/alerts/soundTemplates'
import { addTabTemplate, captureTabTemplate, createTabTemplateStore, removeTabTemplate } from '../../../src/workspace/persistence/tabTemplates'
import { defaultWorkspace } from '../../../src/workspace/model'
import { RISK_SETTINGS_KEY, createRiskSettingsStore, DEFAULT_RISK_SETTINGS } from '../../../src/trading/risk'
import { createColumnWidthStore } from '../../../src/portfolio/columnWidths'
import { createLastTabStore } from '../../../src/workspace/persistence/lastTab'
import { createBrokerOffsetStore } from '../../../src/market/brokerTime'
import { createFavoriteSymbolStore } from '../../../src/workspace/picker/favoriteSymbols'
import { FAVORITE_FONTS_KEY, readFavoriteFonts, toggleFavoriteFont } from '../../../src/journal/editorPrefs'

const T = 1_700_000_000_000
const H = 3_600_000

interface StoreCase {
  name: string
  /** A store over the storage, with its changes and its view of what it holds in memory. */
  make(storage: PageStorage | null): { apply(op: number, arg: number): unknown; view(): unknown }
  /**
   * Whether a change the storage refused still holds in memory (true for every store but those
   * whose documented rule is that only a stored value replaces the one in force).
   */
  memoryKeepsRefused?: false
  /** Records of the reloaded storage, each to be a version the session held (keyed stores). */
  entries?(view: unknown): Array<[string, unknown]>
}

const colours = ['#112233', '#445566', '#778899', '#aabbcc', '#ddeeff']
const templateData = captureTabTemplate(defaultWorkspace('EURUSD'), () => null, DEFAULT_RISK_SETTINGS)

const cases: StoreCase[] = [
  {
    name: 'settings',
    make(storage) {
      const s = createSettingsStore(storage)
      return {
        apply: (op, arg) => (op % 3 === 2 ? s.save() : s.change({ alertVolume: arg % 101, density: arg % 2 ? 'compact' : 'comfortable' })),
        view: () => s.get().draft,
      }
    },
  },
  {
    name: 'custom colours',
    make(storage) {
      const s = createCustomColorStore(storage)
      const c = (arg: number) => colours[arg % colours.length]!
      return {
        apply: (op, arg) => (op % 3 === 2 ? s.remove(c(arg)) : s.add({ hex: c(arg), alpha: 1 })),
        view: () => s.get(),
      }
    },
  },
  {
    name: 'favourite symbols',
    make(storage) {
      const s = createFavoriteSymbolStore(storage, false)
      return { apply: (_op, arg) => s.toggle(['EURUSD', 'XAUUSD', 'US500', 'GBPJPY'][arg % 4]!), view: () => s.get() }
    },
  },
  {
    name: 'chart alert rules',
    make(storage) {
      let n = 0
      const s = chartAlertStore(storage, { newId: () => 'r-' + ++n })
      return {
        apply(op, arg) {
          const rules = s.snapshot()
          const pick = rules[arg % Math.max(1, rules.length)]
          if (op % 3 === 0 || !pick) return s.arm(TEST_ACCOUNT, 'price', 'EURUSD', 1 + (arg % 97) / 100, null, T + arg)
          if (op % 3 === 1) return s.update(TEST_ACCOUNT, pick.id, { target: 2 + (arg % 89) / 100 }, null, T + arg)
          return s.remove(TEST_ACCOUNT, pick.id)
        },
        view: () => [...s.snapshot()].sort((a, b) => (a.id < b.id ? -1 : 1)),
      }
    },
    // A stored rule follows storage: one that reads back missing or damaged is dropped.
    memoryKeepsRefused: false,
    entries: (v) => (v as { id: string }[]).map((r) => [r.id, r]),
  },
  {
    name: 'platform alerts',
    make(storage) {
      const s = platformAlertStore(storage)
      return {
        apply: (op, arg) => (op % 3 === 2 ? s.markRead(TEST_ACCOUNT) : s.add(testAlert('a-' + (arg % 7), T + arg))),
        view: () => s.list(TEST_ACCOUNT),
      }
    },
    entries: (v) => (v as { id: string }[]).map((a) => [a.id, a]),
  },
  {
    name: 'alert sound templates',
    make(storage) {
      const s = chartAlertSoundTemplates(storage)
      return {
        apply: (op, arg) => (op % 3 === 2 ? s.remove('T' + (arg % 3)) : s.save('T' + (arg % 3), { tone: 'bell', repeats: 1 + (arg % 5) })),
        view: () => s.list(),
      }
    },
    memoryKeepsRefused: false,
    entries: (v) => (v as { name: string }[]).map((t) => [t.name, t]),
  },
  {
    name: 'tab templates',
    make(storage) {
      const s = createTabTemplateStore(storage, false)
      return {
        apply: (op, arg) => s.update((l) => (op % 3 === 2 ? removeTabTemplate(l, 'T' + (arg % 4)) : addTabTemplate(l, 'T' + (arg % 4), templateData))),
        view: () => s.get().map((t) => t.name),
      }
    },
  },
  {
    name: 'risk settings',
    make(storage) {
      const s = createRiskSettingsStore(storage, false)
      return {
        apply: (_op, arg) => s.saveSettings({ ...DEFAULT_RISK_SETTINGS, basicActivation: arg % 2 ? 'hold' : 'click', kvPendingExpiry: { mode: 'hours', hours: 1 + (arg % 50), at: '' } }),
        view: () => s.getSettings(),
      }
    },
    memoryKeepsRefused: false,
  },
  {
    name: 'column widths',
    make(storage) {
      const s = createColumnWidthStore(() => storage)
      return {
        apply: (op, arg) => (op % 4 === 3 ? s.reset('positions') : s.setWidth(op % 2 ? 'positions' : 'orders', 'ticket', 48 + (arg % 400))),
        view: () => s.get(),
      }
    },
  },
  {
    name: 'last tabs',
    make(storage) {
      const s = createLastTabStore(storage)
      return {
        apply: (op, arg) => s.set('scope' + (op % 3), 'tab' + (arg % 5)),
        view: () => [0, 1, 2].map((i) => s.get('scope' + i)),
      }
    },
  },
  {
    name: 'broker offsets',
    make(storage) {
      const s = createBrokerOffsetStore(() => storage)
      const servers = ['A', 'B', 'C']
      return {
        apply: (op, arg) => s.measure('C:\\MT5\\terminal64.exe', servers[op % 3]!, T + ((arg % 29) - 14) * H, T),
        view: () =>
          servers.map((srv) => {
            s.activate('C:\\MT5\\terminal64.exe', srv)
            return s.get().offsetMs
          }),
      }
    },
    // One document of entries, each written when measured: each entry old or new.
    entries: (v) => (v as (number | null)[]).flatMap((o, i) => (o === null ? [] : [[String(i), o] as [string, unknown]])),
  },
  {
    name: 'journal favourite fonts',
    make(storage) {
      // The editor holds the list it was given back; the next toggle starts from storage.
      let held: readonly string[] = readFavoriteFonts(storage)
      return {
        apply: (_op, arg) => (held = toggleFavoriteFont(['Arial', 'Georgia', 'Tahoma'][arg % 3]!, storage)),
        view: () => held,
      }
    },
    memoryKeepsRefused: false,
  },
]

const step = fc.record({ fault: fc.constantFrom<Fault>(...FAULTS), quota: fc.integer({ min: 0, max: 4000 }), op: fc.nat(11), arg: fc.nat(10_000) })

function run(c: StoreCase, steps: { fault: Fault; quota: number; op: number; arg: number }[]) {
  const healthy = faultyStorage()
  const faulty: FaultyStorage = faultyStorage()
  const reference = c.make(healthy)
  const store = c.make(faulty)
  const held: unknown[] = [reference.view()]
  for (const s of steps) {
    faulty.fault = s.fault
    faulty.quota = s.quota
    reference.apply(s.op, s.arg)
    expect(() => store.apply(s.op, s.arg), 'a store never throws on a storage fault').not.toThrow()
    faulty.fault = 'none'
    if (c.memoryKeepsRefused !== false) expect(store.view(), 'the session keeps every change in memory').toEqual(reference.view())
    held.push(store.view())
  }
  // A reload after the faults end finds a whole record: one the session held.
  const reloaded = c.make(faulty.inner).view()
  if (c.entries) {
    const versions = held.flatMap((h) => c.entries!(h))
    for (const [id, record] of c.entries(reloaded)) expect(versions.some(([k, v]) => k === id && JSON.stringify(v) === JSON.stringify(record)), `stored ${id} is a version held`).toBe(true)
  } else {
    expect(held.map((h) => JSON.stringify(h))).toContain(JSON.stringify(reloaded))
  }
}

describe('every store under a storage whose faults change between changes', () => {
  beforeAll(() => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(T + 10 * H)
  })
  afterAll(() => vi.useRealTimers())

  it.each(cases.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    await check(fc.array(step, { minLength: 1, maxLength: 24 }), (steps) => run(c, steps), FEW_RUNS)
  })

  it.each(cases.map((c) => [c.name, c] as const))('%s: without any storage the session works in memory', (_name, c) => {
    const reference = c.make(faultyStorage())
    const store = c.make(null)
    for (let i = 0; i < 12; i++) {
      reference.apply(i, i * 37)
      expect(() => store.apply(i, i * 37)).not.toThrow()
      if (c.memoryKeepsRefused !== false) expect(store.view()).toEqual(reference.view())
    }
  })

  it('a save the storage refused is not claimed: settings, templates and risk answer false', () => {
    for (const fault of ['write', 'full'] as const) {
      const storage = faultyStorage()
      storage.quota = 0
      storage.fault = fault
      const settings = createSettingsStore(storage)
      settings.change({ alertVolume: 5 })
      expect(settings.save()).toBe(false)
      expect(settings.get().notice).toBe('saved-session')
      expect(createTabTemplateStore(storage, false).update((l) => addTabTemplate(l, 'X', templateData))).toBe(false)
      expect(createRiskSettingsStore(storage, false).saveSettings(DEFAULT_RISK_SETTINGS)).toBe(false)
      storage.fault = 'none'
      expect(parseSettings(storage.getItem(SETTINGS_KEY)).settings.alertVolume).not.toBe(5)
      expect(storage.getItem(RISK_SETTINGS_KEY)).toBeNull()
      expect(storage.getItem(FAVORITE_FONTS_KEY)).toBeNull()
    }
  })
})
