import { memoryStorage, type PageStorage } from '../frame/storage'
import {
  BROKER_OFFSETS_KEY,
  TIME_DISPLAY_KEY,
  brokerOffsetKey,
  createBrokerOffsetStore,
  createTimeDisplayStore,
  displayCalendar,
  offsetFromTick,
  toDisplayTime,
  utcOffsetLabel,
  type DisplayClock,
} from './brokerTime'

const H = 3_600_000
const M = 60_000
const PATH = 'C:\\MT5\\terminal64.exe'
const SERVER = 'KestrelMarkets-Demo'
const KEY = brokerOffsetKey(PATH, SERVER)
const ARRIVAL = Date.UTC(2027, 0, 4, 7, 0, 0)

describe('offsets measured from tick times', () => {
  it.each([
    ['10:00:02 broker clock at 07:00:00 UTC', ARRIVAL + 3 * H + 2000, 3 * H],
    ['5 s late', ARRIVAL + 3 * H - 5000, 3 * H],
    ['3 h 10 s', ARRIVAL + 3 * H + 10_000, null],
    ['5.001 s early', ARRIVAL + 3 * H + 5001, null],
    ['half hours: +5:30', ARRIVAL + 5.5 * H + 300, 5.5 * H],
    ['+14 h', ARRIVAL + 14 * H, 14 * H],
    ['−14 h', ARRIVAL - 14 * H, -14 * H],
    ['+14:30', ARRIVAL + 14.5 * H, null],
    ['the same clock', ARRIVAL - 1200, 0],
  ])('%s', (_name, tickTime, expected) => {
    expect(offsetFromTick(tickTime, ARRIVAL)).toBe(expected)
  })
})

describe('brokerOffsetStore', () => {
  const stored = (s: PageStorage) => JSON.parse(s.getItem(BROKER_OFFSETS_KEY) ?? 'null') as unknown

  it('activates the stored offset, measures, writes only a changed offset, and clears', () => {
    const storage = memoryStorage({ [BROKER_OFFSETS_KEY]: JSON.stringify({ [KEY]: { offsetMs: 2 * H, measuredAt: 5 } }) })
    const store = createBrokerOffsetStore(() => storage)
    let seen = 0
    store.subscribe(() => seen++)
    store.activate(PATH.toLowerCase(), SERVER)
    expect(store.get()).toEqual({ activeKey: KEY, offsetMs: 2 * H })

    const setItem = vi.spyOn(storage, 'setItem')
    expect(store.measure(PATH, SERVER, ARRIVAL + 2 * H + 40, ARRIVAL)).toBe(2 * H)
    expect(setItem).not.toHaveBeenCalled()
    expect(store.measure(PATH, SERVER, ARRIVAL + 3 * H, ARRIVAL)).toBe(3 * H)
    expect(store.get().offsetMs).toBe(3 * H)
    expect(stored(storage)).toEqual({ [KEY]: { offsetMs: 3 * H, measuredAt: ARRIVAL } })
    expect(store.measure(PATH, SERVER, ARRIVAL + 3 * H + 10_000, ARRIVAL)).toBeNull()
    expect(store.get().offsetMs).toBe(3 * H)

    // Another server's offset is remembered without touching the active one.
    store.measure(PATH, 'KestrelMarkets-Live', ARRIVAL - H, ARRIVAL)
    expect(store.get()).toEqual({ activeKey: KEY, offsetMs: 3 * H })
    expect(Object.keys(stored(storage) as object)).toHaveLength(2)

    store.clear()
    expect(store.get()).toEqual({ activeKey: null, offsetMs: null })
    expect(seen).toBe(3)
  })

  it.each([
    ['45 minutes', { offsetMs: 45 * M, measuredAt: 1 }],
    ['15 hours', { offsetMs: 15 * H, measuredAt: 1 }],
    ['a text', { offsetMs: '3h', measuredAt: 1 }],
    ['no measuring time', { offsetMs: 3 * H }],
  ])('ignores a stored entry of %s', (_name, entry) => {
    const store = createBrokerOffsetStore(() => memoryStorage({ [BROKER_OFFSETS_KEY]: JSON.stringify({ [KEY]: entry }) }))
    store.activate(PATH, SERVER)
    expect(store.get()).toEqual({ activeKey: KEY, offsetMs: null })
  })

  it('works without storage and over a storage that fails', () => {
    const broken: PageStorage = { ...memoryStorage(), getItem: () => { throw new Error('denied') }, setItem: () => { throw new Error('full') } }
    for (const storage of [null, broken]) {
      const store = createBrokerOffsetStore(() => storage)
      store.activate(PATH, SERVER)
      expect(store.measure(PATH, SERVER, ARRIVAL + H, ARRIVAL)).toBe(H)
      expect(store.get().offsetMs).toBe(H)
    }
  })

  it('never writes the offsets over with one key while the stored ones cannot be read', () => {
    // Found by the storage fault runs: a failed read let the next measure drop every other offset.
    const storage = memoryStorage()
    const store = createBrokerOffsetStore(() => storage)
    store.measure(PATH, 'Other', ARRIVAL - 14 * H, ARRIVAL)
    const getItem = storage.getItem
    storage.getItem = () => {
      throw new Error('denied')
    }
    expect(store.measure(PATH, SERVER, ARRIVAL + H, ARRIVAL)).toBe(H)
    storage.getItem = getItem
    expect(JSON.parse(storage.getItem(BROKER_OFFSETS_KEY)!)).toEqual({ [brokerOffsetKey(PATH, 'Other')]: { offsetMs: -14 * H, measuredAt: ARRIVAL } })
    // A damaged document is rebuilt from the offsets the window knows.
    storage.setItem(BROKER_OFFSETS_KEY, '{')
    store.measure(PATH, SERVER, ARRIVAL + 2 * H, ARRIVAL)
    expect(Object.keys(JSON.parse(storage.getItem(BROKER_OFFSETS_KEY)!))).toEqual([brokerOffsetKey(PATH, 'Other'), KEY])
  })
})

describe('timeDisplayStore', () => {
  it('reads "broker" unless "local" is stored, writes changes, and follows other windows without writing', () => {
    expect(createTimeDisplayStore(() => memoryStorage({ [TIME_DISPLAY_KEY]: 'Local' })).get()).toBe('broker')
    const storage = memoryStorage()
    const store = createTimeDisplayStore(() => storage)
    expect(store.get()).toBe('broker')
    store.toggle()
    expect([store.get(), storage.getItem(TIME_DISPLAY_KEY)]).toEqual(['local', 'local'])

    const stop = store.subscribe(() => {})
    const setItem = vi.spyOn(storage, 'setItem')
    // Another window's write: in the shared storage, then its event; this window writes nothing.
    const otherWindowSets = (mode: string) => {
      storage.setItem(TIME_DISPLAY_KEY, mode)
      setItem.mockClear()
      window.dispatchEvent(new StorageEvent('storage', { key: TIME_DISPLAY_KEY, newValue: mode, storageArea: localStorage }))
      expect(setItem).not.toHaveBeenCalled()
    }
    otherWindowSets('broker')
    expect(store.get()).toBe('broker')
    otherWindowSets('local')
    expect(store.get()).toBe('local')
    // A late event of an older write says nothing of what is stored now.
    window.dispatchEvent(new StorageEvent('storage', { key: TIME_DISPLAY_KEY, newValue: 'broker', storageArea: localStorage }))
    expect(store.get()).toBe('local')
    stop()
    otherWindowSets('broker')
    expect(store.get()).toBe('local')
  })
})

describe('display times', () => {
  // A local clock at UTC+1 in winter and UTC+2 from 29 March 2027 01:00 UTC.
  const summer = Date.UTC(2027, 2, 28, 1)
  const localOffset = (instant: number) => (instant >= summer ? 2 * H : H)
  const clock = (mode: DisplayClock['mode'], offsetMs: number | null): DisplayClock => ({ mode, offsetMs, localOffset })
  const broker = Date.UTC(2027, 0, 4, 10, 0, 2) // the broker's clock at +3 h

  it('shifts only in local mode with an offset, by the local offset at the instant minus the broker offset', () => {
    expect(toDisplayTime(broker, clock('broker', 3 * H))).toBe(broker)
    expect(toDisplayTime(broker, clock('local', null))).toBe(broker)
    expect(toDisplayTime(broker, clock('local', 3 * H))).toBe(broker - 2 * H)
    // Across the local change: the instant (not the broker time) decides.
    expect(toDisplayTime(summer + 3 * H - 1, clock('local', 3 * H))).toBe(summer + 3 * H - 1 - 2 * H)
    expect(toDisplayTime(summer + 3 * H, clock('local', 3 * H))).toBe(summer + 3 * H - H)
  })

  it('reads the calendar of the shifted time in UTC', () => {
    expect(displayCalendar(broker, clock('local', 3 * H))).toEqual({ year: 2027, month: 1, day: 4, hours: 8, minutes: 0, seconds: 2, weekday: 1 })
    expect(displayCalendar(Date.UTC(2027, 0, 3, 0, 30), clock('local', 3 * H))).toMatchObject({ day: 2, hours: 22, minutes: 30, weekday: 6 })
  })

  it.each([
    ['broker', 3 * H, 'UTC+3'],
    ['broker', -3.5 * H, 'UTC\u22123:30'],
    ['broker', 5.75 * H, 'UTC+5:45'],
    ['broker', 0, 'UTC+0'],
    ['local', 3 * H, 'UTC+1'],
    ['broker', null, ''],
    ['local', null, ''],
  ] as const)('labels %s mode with offset %s as "%s"', (mode, offset, label) => {
    expect(utcOffsetLabel(broker, clock(mode, offset))).toBe(label)
  })
})
