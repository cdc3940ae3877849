import { memoryStorage, type PageStorage } from '../frame/storage'
import type { ChartAlertRule } from './chartAlertRule'
import { DEFAULT_SOUND_KEY, SOUND_TEMPLATE_PREFIX, alertSoundPatch, chartAlertSoundTemplates } from './soundTemplates'

const failingWrites = (inner: PageStorage): PageStorage => ({
  get length() {
    return inner.length
  },
  key: (i) => inner.key(i),
  getItem: (k) => inner.getItem(k),
  setItem() {
    throw new Error('QuotaExceededError')
  },
  removeItem: (k) => inner.removeItem(k),
})

const HARP = { tone: 'harp', repeats: 2 } as const

describe('sound templates', () => {
  it.each<[string, string, unknown, string]>([
    ['a new name', 'Breakout', HARP, 'saved'],
    ['a name trimmed and normalised onto one held', '  Cafe\u0301 ', HARP, 'duplicate'],
    ['a blank name', '   ', HARP, 'badName'],
    ['65 units', 'x'.repeat(65), HARP, 'badName'],
    ['64 units of 32 emoji', '😀'.repeat(32), HARP, 'saved'],
    ['an override character', 'a\u202eb', HARP, 'badName'],
    ['an isolate character', 'a\u2067b', HARP, 'badName'],
    ['a control character', 'a\tb', HARP, 'badName'],
    ['an invalid sound', 'Other', { tone: 'harp', repeats: 9 }, 'storageError'],
    ['a sound with a refused name', 'Other', { ...HARP, alertName: 'a\u200eb' }, 'storageError'],
  ])('save: %s → %s', (_, name, sound, word) => {
    const storage = memoryStorage({ [SOUND_TEMPLATE_PREFIX + 'Café']: JSON.stringify(HARP) })
    expect(chartAlertSoundTemplates(storage).save(name, sound as typeof HARP)).toBe(word)
  })

  it('reports storage errors for no storage and a failing write', () => {
    expect(chartAlertSoundTemplates(null).save('A', HARP)).toBe('storageError')
    expect(chartAlertSoundTemplates(failingWrites(memoryStorage())).save('A', HARP)).toBe('storageError')
    expect(chartAlertSoundTemplates(null).remove('A')).toBe(false)
    expect(chartAlertSoundTemplates(null).rename('A', 'B')).toBe('storageError')
  })

  it('lists valid templates by name in locale order and stores the sound cleaned', () => {
    const storage = memoryStorage({
      [SOUND_TEMPLATE_PREFIX + 'bad\u202ename']: JSON.stringify(HARP),
      [SOUND_TEMPLATE_PREFIX + 'broken']: '{',
      [SOUND_TEMPLATE_PREFIX + 'loud']: JSON.stringify({ tone: 'harp', repeats: 1, volume: 101 }),
    })
    const templates = chartAlertSoundTemplates(storage)
    expect(templates.save('zeta', { tone: 'bell', repeats: 1 })).toBe('saved')
    expect(templates.save('Alpha', { tone: 'sonar', repeats: 3, volume: 20, alertName: ' Top ' })).toBe('saved')
    expect(templates.save('éclair', { tone: 'chime', repeats: 1, alertName: '' })).toBe('saved')
    expect(templates.list()).toEqual([
      { name: 'Alpha', tone: 'sonar', repeats: 3, volume: 20, alertName: 'Top' },
      { name: 'éclair', tone: 'chime', repeats: 1 },
      { name: 'zeta', tone: 'bell', repeats: 1 },
    ])
    expect(storage.getItem(SOUND_TEMPLATE_PREFIX + 'éclair')).toBe('{"tone":"chime","repeats":1}')
  })

  it('renames onto a free name only, and removes', () => {
    const storage = memoryStorage()
    const templates = chartAlertSoundTemplates(storage)
    templates.save('One', HARP)
    templates.save('Two', { tone: 'bell', repeats: 1 })
    expect(templates.rename('One', ' One ')).toBe('saved')
    expect(templates.rename('One', 'Two')).toBe('duplicate')
    expect(templates.rename('One', '')).toBe('badName')
    expect(templates.rename('Missing', 'Three')).toBe('storageError')
    expect(templates.rename('One', 'Uno')).toBe('saved')
    expect(templates.list().map((t) => t.name)).toEqual(['Two', 'Uno'])
    expect(templates.remove('a\u202eb')).toBe(false)
    expect(templates.remove('Two')).toBe(true)
    expect(templates.list()).toEqual([{ name: 'Uno', ...HARP }])
  })

  it('keeps the default sound of new rules, bell once when none or an invalid one is stored', () => {
    const storage = memoryStorage()
    const templates = chartAlertSoundTemplates(storage)
    expect(templates.defaultSound()).toEqual({ tone: 'bell', repeats: 1 })
    expect(templates.saveDefault({ tone: 'glass', repeats: 6 })).toBe(false)
    expect(templates.saveDefault({ tone: 'glass', repeats: 4, volume: 70 })).toBe(true)
    expect(templates.defaultSound()).toEqual({ tone: 'glass', repeats: 4, volume: 70 })
    storage.setItem(DEFAULT_SOUND_KEY, '{"tone":"glass"}')
    expect(templates.defaultSound()).toEqual({ tone: 'bell', repeats: 1 })
    expect(chartAlertSoundTemplates(failingWrites(storage)).saveDefault(HARP)).toBe(false)
  })
})

describe('alertSoundPatch', () => {
  const rule = { sound: 'bell', repeats: 1 } as Pick<ChartAlertRule, 'sound' | 'repeats' | 'volume' | 'alertName'>
  it.each<[string, Partial<ChartAlertRule>, Parameters<typeof alertSoundPatch>[1], ReturnType<typeof alertSoundPatch>]>([
    ['the same sound', {}, { tone: 'bell', repeats: 1 }, {}],
    ['a missing volume is 100 on both sides', { volume: 100 }, { tone: 'bell', repeats: 1 }, {}],
    ['a volume against none', {}, { tone: 'bell', repeats: 1, volume: 40 }, { volume: 40 }],
    ['none against a volume', { volume: 40 }, { tone: 'bell', repeats: 1 }, { volume: 100 }],
    ['tone and play count', {}, { tone: 'ripple', repeats: 3 }, { sound: 'ripple', repeats: 3 }],
    ['a name to clear', { alertName: 'Top' }, { tone: 'bell', repeats: 1 }, { alertName: '' }],
    ['a name to set', {}, { tone: 'bell', repeats: 1, alertName: 'Top' }, { alertName: 'Top' }],
  ])('%s', (_, more, sound, patch) => {
    expect(alertSoundPatch({ ...rule, ...more }, sound)).toEqual(patch)
  })
})
