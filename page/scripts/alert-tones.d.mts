export const SAMPLE_RATE: number
export const TONE_SECONDS: Readonly<Record<string, number>>
export function renderTone(name: string): Int16Array
export function encodeWav(samples: Int16Array): Uint8Array
export function toneFile(name: string): Uint8Array
export const TONE_FOLDER: string
