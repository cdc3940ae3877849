import { describe, expect, it } from 'vitest'
import { LANGUAGE_CODES } from '../i18n/languages'
import { ENGINE_TEXT, undoLabelText } from './engineText'

// Every name the engine gives an undo step, with a title where it takes one.
const LABELS = [
  'Create Trend line',
  'Remove Trend line',
  'Move Trend line',
  'Edit point of Trend line',
  'Clone Trend line',
  'Paste Trend line',
  'Change Trend line',
  'Change text of Note',
  'Change visibility of Ray',
  'Reset Ray',
  'Lock Ray',
  'Unlock Ray',
  'Add Moving Average',
  'Duplicate MA',
  'Remove drawings',
  'Remove indicators',
  'Remove all',
  'Resize pane',
  'Remove indicator',
  'Show indicator',
  'Hide indicator',
  'Change style',
  'Change visibility',
  'Change pane style',
  'Move indicator pane',
  'Remove Volume',
  'Show inputs in status line',
  'Hide inputs in status line',
]

describe('undo step names', () => {
  it('are the engine’s own names in English', () => {
    for (const label of LABELS) expect(undoLabelText(ENGINE_TEXT.en, label)).toBe(label)
  })

  it.each(LANGUAGE_CODES.filter((c) => c !== 'en'))('are translated into %s, keeping the title', (code) => {
    const t = ENGINE_TEXT[code]
    for (const label of LABELS) {
      const text = undoLabelText(t, label)
      expect(text).not.toBe(label)
      const title = /(Trend line|Note|Ray|Moving Average|MA)$/.exec(label)?.[1]
      if (title && !/^(Remove indicator|Move indicator pane)$/.test(label)) expect(text).toContain(title)
    }
  })

  it('takes the longest verb and leaves an unknown name as it is', () => {
    expect(undoLabelText(ENGINE_TEXT.es, 'Change text of Note')).toBe('Cambiar texto de Note')
    expect(undoLabelText(ENGINE_TEXT.es, 'Change visibility')).toBe('Cambiar visibilidad')
    expect(undoLabelText(ENGINE_TEXT.es, 'Rotate')).toBe('Rotate')
  })
})
