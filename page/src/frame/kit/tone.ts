// Small shared rules of the kit: number tones, arrow keys, account colours.

export type Tone = 'up' | 'down' | 'neutral' | 'warn'

/** "up" above 0, "down" below 0, "neutral" otherwise. */
export function toneOf(value: number): 'up' | 'down' | 'neutral' {
  return value > 0 ? 'up' : value < 0 ? 'down' : 'neutral'
}

export function toneClass(tone: Tone | null | undefined): string {
  return tone ? 'kvd-t-' + tone : ''
}

/** +1 for Right and Down, −1 for Left and Up, 0 for every other key. */
export function arrowStep(key: string): -1 | 0 | 1 {
  if (key === 'ArrowRight' || key === 'ArrowDown') return 1
  if (key === 'ArrowLeft' || key === 'ArrowUp') return -1
  return 0
}

const SWATCHES: Readonly<Record<string, string>> = {
  'acc-1': 'var(--series-1)',
  'acc-2': 'var(--series-2)',
  'acc-3': 'var(--series-3)',
}

/** The colour of a sample account's swatch (the first series colour for an unknown id). */
export function accountSwatch(id: string): string {
  return SWATCHES[id] ?? 'var(--series-1)'
}

/** Joins class names, skipping empty ones. */
export function cx(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(' ')
}
