// Chart alert sounds: the player with its audio-context and media paths, the audio unlock on the
// first gesture, the dialog's preview, and the diagnostic record of every attempt.
import { isRecord } from '../frame/check'
import { pageStorage, readJson, writeJson, type PageStorage } from '../frame/storage'
import { loadSettings, type Settings } from '../settings/settings'
import { isChartAlertKind, type ChartSound } from './alertModel'
import { isSoundingTone, toneUrl, type SoundingTone } from './tones'

export const SOUND_DIAGNOSTIC_KEY = 'kestrelvane.chart-sound-diagnostic'
/** How long loading a tone, and each start of a media element, may take. */
export const SOUND_DEADLINE_MS = 3000

export type SoundStage =
  | 'skipped'
  | 'requesting-media'
  | 'loading-web-audio'
  | 'web-audio-scheduled'
  | 'web-audio-ended'
  | 'fallback'
  | 'failed'
  | 'media-started'
  | 'media-ended'

export interface SoundDiagnostic {
  /** ISO time at which the alert's playing started. */
  hitAt: string
  kind: string
  tone: string
  repeats: number
  /** The effective volume, percent. */
  volume: number
  stage: SoundStage
  /** Why, where the stage has a reason: a skip reason, a context state or an error's name. */
  reason: string | null
  focused: boolean
}

export type AlertSoundSettings = Pick<Settings, 'priceAlertNotices' | 'priceAlertSound' | 'alertVolume'>

/** Settings volume × rule volume ÷ 100, or NaN when either is out of range. */
export function effectiveAlertVolume(settingsVolume: number, ruleVolume = 100): number {
  if (!Number.isFinite(settingsVolume) || settingsVolume < 0 || settingsVolume > 100) return NaN
  if (!Number.isInteger(ruleVolume) || ruleVolume < 0 || ruleVolume > 100) return NaN
  return (settingsVolume * ruleVolume) / 100
}

// ---- What the player needs of the browser (the real one, or a fake in tests) ---------------------

export interface AudioBufferLike {
  readonly duration: number
}
export interface AudioNodeLike {
  connect(destination: unknown): unknown
}
export interface AudioSourceLike extends AudioNodeLike {
  buffer: AudioBufferLike | null
  loop: boolean
  onended: (() => void) | null
  start(when?: number): void
  stop(when?: number): void
}
export interface AudioContextLike {
  readonly state: string
  readonly currentTime: number
  readonly destination: unknown
  resume(): Promise<void>
  close(): Promise<void>
  decodeAudioData(data: ArrayBuffer): Promise<AudioBufferLike>
  createBufferSource(): AudioSourceLike
  createGain(): AudioNodeLike & { gain: { value: number } }
}
export interface MediaLike {
  volume: number
  currentTime: number
  canPlayType(type: string): string
  play(): Promise<void> | undefined
  pause(): void
  addEventListener(type: 'ended' | 'error', listener: () => void): void
  removeEventListener(type: 'ended' | 'error', listener: () => void): void
}
export interface ResponseLike {
  readonly ok: boolean
  readonly status: number
  arrayBuffer(): Promise<ArrayBuffer>
}
export interface GestureTarget {
  addEventListener(type: 'click' | 'keydown', listener: () => void, capture: boolean): void
  removeEventListener(type: 'click' | 'keydown', listener: () => void, capture: boolean): void
}

export interface SoundEnvironment {
  /** Builds an audio context; null where the browser has none. */
  createContext: (() => AudioContextLike) | null
  /** Builds a media element for an address; null where the browser has none. */
  createMedia: ((url: string) => MediaLike) | null
  fetch(url: string): Promise<ResponseLike>
  now(): number
  setTimeout(run: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
  storage(): PageStorage | null
  hasFocus(): boolean
  log(line: string, record: SoundDiagnostic): void
}

function browserEnvironment(): SoundEnvironment {
  const g = globalThis as typeof globalThis & { webkitAudioContext?: typeof AudioContext }
  const Context = typeof g.AudioContext === 'function' ? g.AudioContext : typeof g.webkitAudioContext === 'function' ? g.webkitAudioContext : null
  const Media = typeof g.Audio === 'function' ? g.Audio : null
  return {
    createContext: Context ? () => new Context() as unknown as AudioContextLike : null,
    createMedia: Media ? (url) => new Media(url) as unknown as MediaLike : null,
    fetch: (url) => g.fetch(url),
    now: () => Date.now(),
    setTimeout: (run, ms) => g.setTimeout(run, ms),
    clearTimeout: (handle) => g.clearTimeout(handle as ReturnType<typeof setTimeout>),
    storage: pageStorage,
    hasFocus: () => {
      try {
        return typeof document !== 'undefined' && document.hasFocus()
      } catch {
        return false
      }
    },
    log: (line, record) => console.info(line, record),
  }
}

const errorName = (e: unknown): string | null => (isRecord(e) && typeof e.name === 'string' && e.name !== '' ? e.name : null)

const TIMED_OUT: unique symbol = Symbol('timed out')

export interface AlertSoundPlayer {
  /** Plays a chart alert's sound; resolves once the attempt reached its last stage. */
  play(kind: string, settings: AlertSoundSettings, sound?: Partial<ChartSound>): Promise<void>
  /** Creates and resumes the page's audio context on every click and key press; returns the detach. */
  unlock(target: GestureTarget): () => void
  /** Plays a tone once at the saved volume scaled by `volume`, stopping the previous preview. */
  preview(tone: string, volume?: number): void
}

export function createAlertSoundPlayer(env: SoundEnvironment): AlertSoundPlayer {
  let context: AudioContextLike | null = null
  let buffers = new Map<SoundingTone, Promise<AudioBufferLike>>()
  let previewing: MediaLike | null = null

  const record = (entry: SoundDiagnostic) => {
    env.log('[chart-alert-audio]', entry)
    const storage = env.storage()
    const stored = readJson(storage, SOUND_DIAGNOSTIC_KEY)
    // A later attempt may already have written its record; an older one never overwrites it.
    if (isRecord(stored) && typeof stored.hitAt === 'string' && Date.parse(stored.hitAt) > Date.parse(entry.hitAt)) return
    writeJson(storage, SOUND_DIAGNOSTIC_KEY, entry)
  }

  const within = <T>(work: Promise<T>, ms: number): Promise<T | typeof TIMED_OUT> =>
    new Promise((resolve, reject) => {
      const timer = env.setTimeout(() => resolve(TIMED_OUT), Math.max(0, ms))
      work.then(
        (v) => {
          env.clearTimeout(timer)
          resolve(v)
        },
        (e: unknown) => {
          env.clearTimeout(timer)
          reject(e)
        },
      )
    })

  // Fetched and decoded once per tone while the context lives.
  const loadTone = (ctx: AudioContextLike, tone: SoundingTone): Promise<AudioBufferLike> => {
    const known = buffers.get(tone)
    if (known) return known
    const loading = (async () => {
      const response = await env.fetch(toneUrl(tone))
      if (!response.ok) throw new Error('Chart alert audio: HTTP ' + response.status)
      return ctx.decodeAudioData(await response.arrayBuffer())
    })()
    const forget = () => {
      if (buffers.get(tone) === loading) buffers.delete(tone)
    }
    loading.catch(forget)
    buffers.set(tone, loading)
    return loading
  }

  type Log = (stage: SoundStage, reason?: string | null) => void

  const viaMedia = async (tone: SoundingTone, repeats: number, volume: number, log: Log): Promise<void> => {
    if (!env.createMedia) return log('skipped', 'audio-unavailable')
    let media: MediaLike
    try {
      media = env.createMedia(toneUrl(tone))
    } catch (e) {
      return log('failed', errorName(e) ?? 'media-unavailable')
    }
    if (!media.canPlayType('audio/wav')) return log('skipped', 'audio-unavailable')
    media.volume = volume / 100
    for (let left = repeats; ; ) {
      let started: unknown
      try {
        started = await within(Promise.resolve(media.play()), SOUND_DEADLINE_MS)
      } catch (e) {
        return log('failed', errorName(e) ?? 'media-play-error')
      }
      if (started === TIMED_OUT) {
        media.pause()
        return log('failed', 'media-start-timeout')
      }
      log('media-started')
      const ended = await new Promise<boolean>((resolve) => {
        const done = (ok: boolean) => () => {
          media.removeEventListener('ended', onEnded)
          media.removeEventListener('error', onError)
          resolve(ok)
        }
        const onEnded = done(true)
        const onError = done(false)
        media.addEventListener('ended', onEnded)
        media.addEventListener('error', onError)
      })
      if (!ended) return log('failed', 'media-play-error')
      if (--left <= 0) return log('media-ended')
      media.currentTime = 0
    }
  }

  const viaContext = async (ctx: AudioContextLike, tone: SoundingTone, repeats: number, volume: number, log: Log) => {
    const deadline = env.now() + SOUND_DEADLINE_MS
    log('loading-web-audio')
    try {
      const buffer = await within(loadTone(ctx, tone), deadline - env.now())
      if (context !== ctx || ctx.state === 'closed') return log('skipped', 'output-closed')
      if (buffer === TIMED_OUT || env.now() > deadline) return log('skipped', 'load-timeout')
      if (ctx.state !== 'running') {
        log('fallback', ctx.state)
        return viaMedia(tone, repeats, volume, log)
      }
      const source = ctx.createBufferSource()
      const gain = ctx.createGain()
      gain.gain.value = volume / 100
      source.buffer = buffer
      source.loop = repeats > 1
      source.connect(gain)
      gain.connect(ctx.destination)
      const ended = new Promise<void>((resolve) => {
        source.onended = () => resolve()
      })
      source.start(0)
      if (repeats > 1) source.stop(ctx.currentTime + repeats * buffer.duration)
      log('web-audio-scheduled')
      await ended
      log('web-audio-ended')
    } catch (e) {
      buffers.delete(tone)
      const reason = errorName(e) ?? 'web-audio-error'
      if (context === ctx && env.now() <= deadline) {
        log('fallback', reason)
        return viaMedia(tone, repeats, volume, log)
      }
      log('failed', reason)
    }
  }

  return {
    async play(kind, settings, sound = { tone: 'bell', repeats: 1 }) {
      if (!isChartAlertKind(kind)) return
      const tone = sound.tone ?? 'bell'
      const repeats = sound.repeats ?? 1
      const volume = effectiveAlertVolume(settings.alertVolume, sound.volume ?? 100)
      const hitAt = new Date(env.now()).toISOString()
      const log: Log = (stage, reason = null) =>
        record({ hitAt, kind, tone, repeats, volume, stage, reason, focused: env.hasFocus() })

      const skip = !settings.priceAlertNotices
        ? 'notices-off'
        : !settings.priceAlertSound
          ? 'chart-sound-off'
          : tone === 'silent'
            ? 'silent-tone'
            : volume === 0
              ? 'zero-volume'
              : null
      if (skip) return log('skipped', skip)
      const playable = volume > 0 && volume <= 100 && Number.isInteger(repeats) && repeats >= 1 && repeats <= 5
      if (!isSoundingTone(tone) || !playable) return log('skipped', 'invalid-sound')

      const ctx = context
      if (ctx && ctx.state === 'running') return viaContext(ctx, tone, repeats, volume, log)
      log('requesting-media', ctx ? ctx.state : 'no-audio-context')
      return viaMedia(tone, repeats, volume, log)
    },

    unlock(target) {
      const create = env.createContext
      if (!create) return () => {}
      const onGesture = () => {
        if (!context) {
          try {
            context = create()
          } catch {
            return
          }
        }
        if (context.state === 'suspended') context.resume().catch(() => {})
      }
      target.addEventListener('click', onGesture, true)
      target.addEventListener('keydown', onGesture, true)
      return () => {
        target.removeEventListener('click', onGesture, true)
        target.removeEventListener('keydown', onGesture, true)
        const closing = context
        context = null
        buffers = new Map()
        closing?.close().catch(() => {})
      }
    },

    preview(tone, volume = 100) {
      previewing?.pause()
      previewing = null
      // The tone becomes part of an address: only a known tone may.
      if (!isSoundingTone(tone) || !env.createMedia) return
      const level = effectiveAlertVolume(loadSettings(env.storage()).settings.alertVolume, volume)
      if (!(level > 0)) return
      try {
        const media = env.createMedia(toneUrl(tone))
        media.volume = level / 100
        previewing = media
        Promise.resolve(media.play()).catch(() => {})
      } catch {
        // No sound is all a failed preview costs.
      }
    },
  }
}

let pagePlayer: AlertSoundPlayer | null = null
const player = () => (pagePlayer ??= createAlertSoundPlayer(browserEnvironment()))

/** Plays a chart alert's sound in this page (other kinds are silent). */
export function playAlertSound(kind: string, settings: AlertSoundSettings, sound?: Partial<ChartSound>): Promise<void> {
  return player().play(kind, settings, sound)
}

/** Lets the page's sounds through the audio context from the first click or key press on. */
export function unlockAudio(target: GestureTarget): () => void {
  return player().unlock(target)
}

/** The chart alert dialog's preview of a tone. */
export function previewAlertSound(tone: string, volume?: number): void {
  player().preview(tone, volume)
}
