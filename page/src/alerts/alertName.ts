// The user's name for a chart alert, as stored on its rule and on the alert it raises.

// Control characters, the Arabic letter mark, the directional marks, the line and paragraph
// separators and the embedding, override and isolate characters: any of them could make a name
// render as something it is not.
const REFUSED = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]/

export const ALERT_NAME_MAX = 64

/**
 * The name trimmed and in NFC, "" for no name, or null when the value is not a text, holds a
 * refused character or is longer than 64 code points.
 */
export function sanitizeAlertName(value: unknown): string | null {
  if (typeof value !== 'string' || REFUSED.test(value)) return null
  const name = value.trim().normalize('NFC')
  return [...name].length > ALERT_NAME_MAX ? null : name
}
