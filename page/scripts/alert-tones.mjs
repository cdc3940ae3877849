// Synthesises the ten chart alert tones into public/audio/chart-alerts/<tone>.wav: PCM WAV, one
// channel, 48,000 Hz, 16 bits. Pure arithmetic on fixed parameters, so every run writes the same
// bytes; no recorded sound goes into them.
//   node scripts/alert-tones.mjs
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const HERE = dirname(fileURLToPath(import.meta.url))

export const SAMPLE_RATE = 48000

/** Seconds per tone, as the page knows them; each file holds exactly this many seconds of samples. */
export const TONE_SECONDS = JSON.parse(readFileSync(join(HERE, '..', 'src', 'alerts', 'toneSeconds.json'), 'utf8'))

const TAU = 2 * Math.PI
/** Loudest sample as a share of full scale: headroom against clipping in any player. */
const PEAK = 0.72
/** Every tone fades to an exact zero over its last 10 ms. */
const FADE_SECONDS = 0.01

/** A raised-sine rise from 0 to 1 over `a` seconds: a short attack without a click. */
const rise = (t, a) => (t <= 0 ? 0 : t >= a ? 1 : Math.sin((Math.PI / 2) * (t / a)) ** 2)

/** A struck partial: sine at `freq`, starting at `start`, decaying with time constant `decay`. */
function strike(t, start, freq, amp, decay, attack = 0.004) {
  const u = t - start
  if (u <= 0) return 0
  return amp * rise(u, attack) * Math.exp(-u / decay) * Math.sin(TAU * freq * u)
}

/** A note made of partials [ratio, amp, decay]. */
const note = (t, start, f0, partials, attack) =>
  partials.reduce((sum, [ratio, amp, decay]) => sum + strike(t, start, f0 * ratio, amp, decay, attack), 0)

/** A gated beep from `start` for `length` seconds with soft edges, fading with time constant `decay`. */
function beep(t, start, length, freq, harmonics, decay = 0.12) {
  const u = t - start
  if (u <= 0 || u >= length) return 0
  const edge = 0.006
  const gate = rise(u, edge) * rise(length - u, edge) * Math.exp(-u / decay)
  return gate * harmonics.reduce((sum, [n, amp]) => sum + amp * Math.sin(TAU * freq * n * u), 0)
}

const VOICES = {
  // Church-bell partials (hum, prime, minor third, fifth, octave…) over E5.
  bell: (t) =>
    note(t, 0, 659.25, [
      [0.5, 0.25, 0.22],
      [1, 1, 0.16],
      [1.19, 0.45, 0.12],
      [1.5, 0.3, 0.1],
      [2, 0.35, 0.08],
      [2.5, 0.15, 0.06],
      [3, 0.1, 0.05],
    ]),
  // Two tubular strikes, C6 then G6.
  chime: (t) =>
    note(t, 0, 1046.5, [[1, 1, 0.09], [2.76, 0.3, 0.05], [5.4, 0.1, 0.03]], 0.003) +
    note(t, 0.14, 1568, [[1, 0.85, 0.09], [2.76, 0.25, 0.05], [5.4, 0.08, 0.03]], 0.003),
  // Two short square-ish beeps at A5.
  pulse: (t) =>
    beep(t, 0, 0.1, 880, [[1, 1], [3, 0.22], [5, 0.08]]) + beep(t, 0.13, 0.1, 880, [[1, 1], [3, 0.22], [5, 0.08]]),
  // A bright A6 with glassy inharmonic partials and a slight shimmer.
  glass: (t) =>
    (1 + 0.15 * Math.sin(TAU * 9 * t)) *
    note(t, 0, 1760, [[1, 1, 0.1], [2.32, 0.4, 0.06], [4.25, 0.15, 0.04]], 0.002),
  // A wooden bar at C5: the fourth harmonic of a tuned bar, fast decay.
  marimba: (t) => note(t, 0, 523.25, [[1, 1, 0.07], [4, 0.35, 0.025], [10, 0.08, 0.01]], 0.002),
  // A ping whose pitch sinks a little, with one echo.
  sonar: (t) => {
    const ping = (start, amp) => {
      const u = t - start
      if (u <= 0) return 0
      const phase = TAU * (1250 * u - (1250 * 0.04 * u * u) / (2 * 0.485))
      return amp * rise(u, 0.005) * Math.exp(-u / 0.06) * Math.sin(phase)
    }
    return ping(0, 1) + ping(0.22, 0.35)
  },
  // Two plucked strings, G4 then D5: upper harmonics die first.
  harp: (t) => {
    const pluck = (start, f0, amp) =>
      note(
        t,
        start,
        f0,
        [1, 2, 3, 4, 5, 6, 7].map((n) => [n, amp / n, 0.09 / n ** 0.7]),
        0.003,
      )
    return pluck(0, 392, 1) + pluck(0.12, 587.33, 0.8)
  },
  // A rising two-tone signal, G5 then D6.
  beacon: (t) =>
    beep(t, 0, 0.17, 784, [[1, 1], [3, 0.11]], 0.2) + beep(t, 0.175, 0.188, 1174.66, [[1, 1], [3, 0.11]], 0.05),
  // A small struck plate at E6, then B6.
  celesta: (t) =>
    note(t, 0, 1318.51, [[1, 1, 0.08], [2, 0.3, 0.04], [3, 0.12, 0.025]], 0.0015) +
    note(t, 0.1, 1975.53, [[1, 0.6, 0.07], [2, 0.18, 0.035]], 0.0015),
  // A quick rising arpeggio, C6 E6 G6 C7.
  ripple: (t) =>
    [1046.5, 1318.51, 1567.98, 2093].reduce((sum, f, i) => sum + strike(t, i * 0.06, f, 0.8 ** i, 0.05, 0.003), 0),
}

/** The tone's 16-bit samples. */
export function renderTone(name) {
  const voice = VOICES[name]
  const seconds = TONE_SECONDS[name]
  if (!voice || seconds === undefined) throw new Error('unknown tone ' + name)
  const count = Math.round(seconds * SAMPLE_RATE)
  const raw = new Float64Array(count)
  const fade = Math.round(FADE_SECONDS * SAMPLE_RATE)
  let peak = 0
  for (let i = 0; i < count; i++) {
    const fromEnd = count - 1 - i
    const w = fromEnd < fade ? 0.5 * (1 - Math.cos((Math.PI * fromEnd) / (fade - 1))) : 1
    raw[i] = voice(i / SAMPLE_RATE) * w
    peak = Math.max(peak, Math.abs(raw[i]))
  }
  const scale = (PEAK * 32767) / peak
  const out = new Int16Array(count)
  for (let i = 0; i < count; i++) out[i] = Math.round(raw[i] * scale)
  return out
}

/** A PCM WAV file of one channel at 48 kHz, 16 bits, little-endian. */
export function encodeWav(samples) {
  const data = samples.length * 2
  const bytes = new Uint8Array(44 + data)
  const view = new DataView(bytes.buffer)
  const ascii = (at, text) => [...text].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)))
  ascii(0, 'RIFF')
  view.setUint32(4, 36 + data, true)
  ascii(8, 'WAVE')
  ascii(12, 'fmt ')
  view.setUint32(16, 16, true)
  view.setUint16(20, 1, true) // PCM
  view.setUint16(22, 1, true) // one channel
  view.setUint32(24, SAMPLE_RATE, true)
  view.setUint32(28, SAMPLE_RATE * 2, true) // bytes per second
  view.setUint16(32, 2, true) // bytes per frame
  view.setUint16(34, 16, true) // bits per sample
  ascii(36, 'data')
  view.setUint32(40, data, true)
  samples.forEach((s, i) => view.setInt16(44 + i * 2, s, true))
  return bytes
}

export const toneFile = (name) => encodeWav(renderTone(name))

export const TONE_FOLDER = join(HERE, '..', 'public', 'audio', 'chart-alerts')

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  mkdirSync(TONE_FOLDER, { recursive: true })
  for (const name of Object.keys(TONE_SECONDS)) {
    const file = toneFile(name)
    writeFileSync(join(TONE_FOLDER, name + '.wav'), file)
    console.log(`public/audio/chart-alerts/${name}.wav: ${file.length} bytes`)
  }
}
