// The chart alert tones, in menu order, and the files that hold them.
// The lengths are shared with the script that makes the files.
import toneSeconds from './toneSeconds.json'

export const ALERT_TONES = ['bell', 'chime', 'pulse', 'glass', 'marimba', 'sonar', 'harp', 'beacon', 'celesta', 'ripple', 'silent'] as const

export type AlertTone = (typeof ALERT_TONES)[number]
export type SoundingTone = Exclude<AlertTone, 'silent'>

/** Each sounding tone's length in seconds (the files hold exactly this many samples at 48 kHz). */
export const TONE_SECONDS: Readonly<Record<SoundingTone, number>> = toneSeconds

export function isAlertTone(value: unknown): value is AlertTone {
  return typeof value === 'string' && (ALERT_TONES as readonly string[]).includes(value)
}

export function isSoundingTone(value: unknown): value is SoundingTone {
  return isAlertTone(value) && value !== 'silent'
}

/** The tone's file as the page serves it. Only ever built from a checked tone. */
export function toneUrl(tone: SoundingTone): string {
  return '/audio/chart-alerts/' + tone + '.wav'
}
