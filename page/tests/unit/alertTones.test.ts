// The ten alert tone files: their format, their shape, and that the committed script makes them.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { TONE_FOLDER, TONE_SECONDS as SCRIPT_SECONDS, toneFile } from '../../scripts/alert-tones.mjs'
import { ALERT_TONES, TONE_SECONDS } from '../../src/alerts/tones'

const SOUNDING = ALERT_TONES.filter((t) => t !== 'silent')
const read = (tone: string) => new Uint8Array(readFileSync(join(TONE_FOLDER, tone + '.wav')))

function samplesOf(bytes: Uint8Array): Int16Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  return Int16Array.from({ length: view.getUint32(40, true) / 2 }, (_, i) => view.getInt16(44 + i * 2, true))
}

const peakOf = (s: Int16Array) => s.reduce((m, v) => Math.max(m, Math.abs(v)), 0)
const rms = (s: Int16Array) => Math.sqrt(s.reduce((sum, v) => sum + v * v, 0) / s.length)

describe('alert tone files', () => {
  it('cover every sounding tone with the page lengths', () => {
    expect(Object.keys(SCRIPT_SECONDS)).toEqual(SOUNDING)
    expect(SCRIPT_SECONDS).toEqual(TONE_SECONDS)
  })

  it.each(SOUNDING)('%s: PCM mono 48 kHz 16-bit of its exact length, made by the script', (tone) => {
    const bytes = read(tone)
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
    const text = (at: number, n: number) => String.fromCharCode(...bytes.subarray(at, at + n))
    const frames = Math.round(TONE_SECONDS[tone] * 48000)
    expect([text(0, 4), view.getUint32(4, true), text(8, 4), text(12, 4), view.getUint32(16, true)]).toEqual(['RIFF', 36 + frames * 2, 'WAVE', 'fmt ', 16])
    // format, channels, rate, bytes per second, bytes per frame, bits
    expect([view.getUint16(20, true), view.getUint16(22, true), view.getUint32(24, true), view.getUint32(28, true), view.getUint16(32, true), view.getUint16(34, true)]).toEqual([
      1, 1, 48000, 96000, 2, 16,
    ])
    expect([text(36, 4), view.getUint32(40, true), bytes.length]).toEqual(['data', frames * 2, 44 + frames * 2])
    expect(toneFile(tone)).toEqual(bytes)
  })

  it.each(SOUNDING)('%s: a short attack, a decay to silence, never clipped', (tone) => {
    const s = samplesOf(read(tone))
    const peak = peakOf(s)
    expect(peak).toBeLessThan(0.8 * 32767)
    expect(peak).toBeGreaterThan(0.5 * 32767)
    expect([s[0], s[s.length - 1]]).toEqual([0, 0])
    // Sounding within 10 ms of the start; the last tenth far below the peak.
    expect(peakOf(s.subarray(0, 480))).toBeGreaterThan(0.5 * peak)
    expect(rms(s.subarray(Math.floor(s.length * 0.9)))).toBeLessThan(0.05 * peak)
  })

  it('are ten different sounds', () => {
    expect(new Set(SOUNDING.map((t) => Buffer.from(read(t)).toString('base64'))).size).toBe(10)
  })
})
