import { memoryStorage, writeJson } from '../frame/storage'
import { DEFAULT_SETTINGS, saveSettings } from '../settings/settings'
import {
  SOUND_DIAGNOSTIC_KEY,
  createAlertSoundPlayer,
  effectiveAlertVolume,
  type AudioContextLike,
  type AudioSourceLike,
  type MediaLike,
  type ResponseLike,
  type SoundDiagnostic,
  type SoundEnvironment,
} from './alertSound'

const ON = { priceAlertNotices: true, priceAlertSound: true, alertVolume: 60 }
const PRICE = 'chart-price-crossed'

class FakeSource implements AudioSourceLike {
  buffer: AudioSourceLike['buffer'] = null
  loop = false
  onended: (() => void) | null = null
  started: number | null = null
  stoppedAt: number | null = null
  connect = vi.fn()
  start(when = 0) {
    this.started = when
  }
  stop(when = 0) {
    this.stoppedAt = when
  }
}

class FakeContext implements AudioContextLike {
  state = 'suspended'
  currentTime = 12
  destination = {}
  sources: FakeSource[] = []
  gains: { gain: { value: number }; connect: () => void }[] = []
  decodes = 0
  resume = vi.fn(async () => {
    this.state = 'running'
  })
  close = vi.fn(async () => {
    this.state = 'closed'
  })
  async decodeAudioData() {
    this.decodes++
    return { duration: 0.65 }
  }
  createBufferSource() {
    const s = new FakeSource()
    this.sources.push(s)
    return s
  }
  createGain() {
    const g = { gain: { value: 1 }, connect: vi.fn() }
    this.gains.push(g)
    return g
  }
}

class FakeMedia implements MediaLike {
  volume = 1
  currentTime = 0
  plays = 0
  pause = vi.fn()
  private listeners = { ended: new Set<() => void>(), error: new Set<() => void>() }
  constructor(
    readonly url: string,
    private readonly start: () => Promise<void>,
  ) {}
  canPlayType() {
    return 'maybe'
  }
  play() {
    this.plays++
    return this.start()
  }
  addEventListener(type: 'ended' | 'error', l: () => void) {
    this.listeners[type].add(l)
  }
  removeEventListener(type: 'ended' | 'error', l: () => void) {
    this.listeners[type].delete(l)
  }
  end() {
    for (const l of [...this.listeners.ended]) l()
  }
}

const ok: ResponseLike = { ok: true, status: 200, arrayBuffer: async () => new ArrayBuffer(8) }

function setup(options: { context?: boolean; fetch?: () => Promise<ResponseLike>; play?: () => Promise<void> } = {}) {
  const storage = memoryStorage()
  const contexts: FakeContext[] = []
  const media: FakeMedia[] = []
  const records: SoundDiagnostic[] = []
  const fetch = vi.fn(options.fetch ?? (async () => ok))
  const env: SoundEnvironment = {
    createContext: options.context === false ? null : () => {
      const c = new FakeContext()
      contexts.push(c)
      return c
    },
    createMedia: (url) => {
      const m = new FakeMedia(url, options.play ?? (async () => {}))
      media.push(m)
      return m
    },
    fetch,
    now: () => Date.now(),
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    storage: () => storage,
    hasFocus: () => true,
    log: (_line, r) => records.push(r),
  }
  const player = createAlertSoundPlayer(env)
  const stages = () => records.map((r) => (r.reason ? r.stage + ':' + r.reason : r.stage))
  /** Clicks once so the page gets its running audio context. */
  const unlock = async () => {
    const detach = player.unlock(document)
    document.dispatchEvent(new MouseEvent('click'))
    await settle()
    return detach
  }
  return { player, storage, contexts, media, records, stages, fetch, unlock }
}

const settle = () => vi.advanceTimersByTimeAsync(0)

beforeEach(() => {
  vi.useFakeTimers()
  vi.setSystemTime(Date.UTC(2026, 0, 5, 12))
})
afterEach(() => vi.useRealTimers())

describe('effectiveAlertVolume', () => {
  it.each<[number, number | undefined, number]>([
    [60, 50, 30],
    [60, undefined, 60],
    [0, 100, 0],
    [12.5, 100, 12.5],
    [101, 100, NaN],
    [NaN, 100, NaN],
    [60, 50.5, NaN],
    [60, 101, NaN],
  ])('%s × %s', (settings, rule, expected) => {
    expect(effectiveAlertVolume(settings, rule)).toBe(expected)
  })
})

describe('playAlertSound', () => {
  it.each<[string, Partial<typeof ON>, { tone?: string; repeats?: number; volume?: number }, string]>([
    ['notices off', { priceAlertNotices: false, priceAlertSound: false }, { tone: 'silent' }, 'skipped:notices-off'],
    ['sound off', { priceAlertSound: false }, { tone: 'silent' }, 'skipped:chart-sound-off'],
    ['a silent tone', { alertVolume: 0 }, { tone: 'silent' }, 'skipped:silent-tone'],
    ['settings volume 0', { alertVolume: 0 }, { tone: 'bell' }, 'skipped:zero-volume'],
    ['rule volume 0', {}, { tone: 'bell', volume: 0 }, 'skipped:zero-volume'],
    ['an unknown tone', {}, { tone: 'gong' }, 'skipped:invalid-sound'],
    ['six repeats', {}, { tone: 'bell', repeats: 6 }, 'skipped:invalid-sound'],
    ['a settings volume out of range', { alertVolume: 150 }, { tone: 'bell' }, 'skipped:invalid-sound'],
  ])('skips with %s', async (_name, settings, sound, stage) => {
    const t = setup()
    await t.player.play(PRICE, { ...ON, ...settings }, { repeats: 1, ...sound })
    expect(t.stages()).toEqual([stage])
    expect(t.media).toHaveLength(0)
  })

  it('plays only chart alerts', async () => {
    const t = setup()
    await t.player.play('fill', ON)
    expect(t.records).toEqual([])
  })

  it('before any click plays through a media element, repeating from the start', async () => {
    const t = setup()
    const done = t.player.play(PRICE, ON, { tone: 'chime', repeats: 2, volume: 50 })
    await settle()
    const m = t.media[0]!
    expect(m.url).toBe('/audio/chart-alerts/chime.wav')
    expect(m.volume).toBeCloseTo(0.3)
    m.currentTime = 0.4
    m.end()
    await settle()
    expect(m.currentTime).toBe(0)
    m.end()
    await done
    expect(t.stages()).toEqual(['requesting-media:no-audio-context', 'media-started', 'media-started', 'media-ended'])
    expect(t.records[0]).toMatchObject({ kind: PRICE, tone: 'chime', repeats: 2, volume: 30, focused: true, hitAt: '2026-01-05T12:00:00.000Z' })
  })

  it.each<[string, () => Promise<void>, number, string]>([
    ['a refused start', () => Promise.reject(new DOMException('no', 'NotAllowedError')), 0, 'failed:NotAllowedError'],
    ['a start that never comes', () => new Promise<void>(() => {}), 3000, 'failed:media-start-timeout'],
  ])('reports %s of the media element', async (_name, play, wait, last) => {
    const t = setup({ play })
    const done = t.player.play(PRICE, ON)
    await vi.advanceTimersByTimeAsync(wait)
    await done
    expect(t.stages()).toEqual(['requesting-media:no-audio-context', last])
    if (wait) expect(t.media[0]!.pause).toHaveBeenCalled()
  })

  it('after a click plays three repeats back to back through the audio context, decoding once', async () => {
    const t = setup()
    await t.unlock()
    const ctx = t.contexts[0]!
    expect(ctx.state).toBe('running')
    const done = t.player.play(PRICE, ON, { tone: 'bell', repeats: 3, volume: 50 })
    await settle()
    const source = ctx.sources[0]!
    expect(source).toMatchObject({ loop: true, started: 0, stoppedAt: 12 + 3 * 0.65 })
    expect(ctx.gains[0]!.gain.value).toBeCloseTo(0.3)
    source.onended?.()
    await done
    expect(t.stages()).toEqual(['loading-web-audio', 'web-audio-scheduled', 'web-audio-ended'])

    const again = t.player.play(PRICE, ON)
    await settle()
    expect(ctx.sources[1]).toMatchObject({ loop: false, stoppedAt: null })
    ctx.sources[1]!.onended?.()
    await again
    expect(t.fetch).toHaveBeenCalledTimes(1)
    expect(ctx.decodes).toBe(1)
    expect(t.media).toHaveLength(0)
  })

  it('falls back to a media element after an HTTP error and fetches again next time', async () => {
    let status = 404
    const t = setup({ fetch: async () => ({ ok: status === 200, status, arrayBuffer: async () => new ArrayBuffer(8) }) })
    await t.unlock()
    const done = t.player.play(PRICE, ON, { tone: 'sonar', repeats: 1 })
    await settle()
    t.media[0]!.end()
    await done
    expect(t.stages()).toEqual(['loading-web-audio', 'fallback:Error', 'media-started', 'media-ended'])
    status = 200
    void t.player.play(PRICE, ON, { tone: 'sonar', repeats: 1 })
    await settle()
    expect(t.fetch).toHaveBeenCalledTimes(2)
  })

  it('gives up a load that misses its deadline, and one whose context went away', async () => {
    const t = setup({ fetch: () => new Promise(() => {}) })
    const detach = await t.unlock()
    const late = t.player.play(PRICE, ON)
    await vi.advanceTimersByTimeAsync(3000)
    await late
    expect(t.stages()).toEqual(['loading-web-audio', 'skipped:load-timeout'])

    const u = setup()
    const off = await u.unlock()
    const closed = u.player.play(PRICE, ON)
    off()
    await closed
    expect(u.stages()).toEqual(['loading-web-audio', 'skipped:output-closed'])
    expect(u.contexts[0]!.close).toHaveBeenCalled()
    detach()
  })

  it('falls back when the context stopped running while the tone loaded', async () => {
    const t = setup()
    await t.unlock()
    const done = t.player.play(PRICE, ON)
    t.contexts[0]!.state = 'interrupted'
    await settle()
    t.media[0]!.end()
    await done
    expect(t.stages()).toEqual(['loading-web-audio', 'fallback:interrupted', 'media-started', 'media-ended'])
  })

  it('stores the newest attempt only', async () => {
    const t = setup()
    const later = { hitAt: '2026-01-05T12:00:01.000Z', stage: 'media-ended' }
    writeJson(t.storage, SOUND_DIAGNOSTIC_KEY, later)
    await t.player.play(PRICE, { ...ON, priceAlertNotices: false })
    expect(JSON.parse(t.storage.getItem(SOUND_DIAGNOSTIC_KEY)!)).toEqual(later)
    vi.setSystemTime(Date.UTC(2026, 0, 5, 12, 0, 2))
    await t.player.play(PRICE, { ...ON, priceAlertNotices: false })
    expect(JSON.parse(t.storage.getItem(SOUND_DIAGNOSTIC_KEY)!)).toMatchObject({ hitAt: '2026-01-05T12:00:02.000Z', reason: 'notices-off' })
    expect(t.records).toHaveLength(2)
  })
})

describe('unlockAudio', () => {
  it('does nothing without audio-context support, and detaching stops listening', async () => {
    const none = setup({ context: false })
    none.player.unlock(document)()
    const t = setup()
    const detach = t.player.unlock(document)
    document.dispatchEvent(new KeyboardEvent('keydown'))
    await settle()
    document.dispatchEvent(new MouseEvent('click'))
    expect(t.contexts).toHaveLength(1)
    detach()
    document.dispatchEvent(new MouseEvent('click'))
    expect(t.contexts).toHaveLength(1)
    expect(t.contexts[0]!.state).toBe('closed')
  })
})

describe('previewAlertSound', () => {
  it('plays a known tone once at the saved volume, one preview at a time', () => {
    const t = setup()
    saveSettings(t.storage, { ...DEFAULT_SETTINGS, alertVolume: 40 })
    t.player.preview('harp', 50)
    t.player.preview('glass')
    expect(t.media.map((m) => [m.url, m.volume, m.plays])).toEqual([
      ['/audio/chart-alerts/harp.wav', 0.2, 1],
      ['/audio/chart-alerts/glass.wav', 0.4, 1],
    ])
    expect(t.media[0]!.pause).toHaveBeenCalled()
    expect(t.records).toEqual([])
  })

  it.each(['../../../index.html', 'silent', 'Bell'])('never builds an address from %j', (tone) => {
    const t = setup()
    t.player.preview(tone)
    expect(t.media).toHaveLength(0)
  })
})
