// Named chart-alert sound templates and the default sound of new rules, one storage key each.
import { readStored, removeStored, storedKeys, writeJson, readJson, type PageStorage } from '../frame/storage'
import { DEFAULT_ALERT_SOUND, parseChartAlertSound, type ChartAlertRule, type ChartAlertSound } from './chartAlertRule'

export const SOUND_TEMPLATE_PREFIX = 'kestrelvane.chart-alert-template.v1:'
export const DEFAULT_SOUND_KEY = 'kestrelvane.chart-alert-sound-default.v1'

const NAME_MAX = 64
// Controls, and the embedding, override and isolate characters that could make a name render as
// another.
const REFUSED_NAME = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/

/** 1 to 64 UTF-16 units without control, embedding, override or isolate characters. */
export function isTemplateName(name: unknown): name is string {
  return typeof name === 'string' && name.length >= 1 && name.length <= NAME_MAX && !REFUSED_NAME.test(name)
}

export type TemplateSaveResult = 'saved' | 'duplicate' | 'badName' | 'storageError'

export interface SoundTemplate extends ChartAlertSound {
  name: string
}

export interface SoundTemplateStore {
  /** Every valid stored template, by name in locale order. */
  list(): SoundTemplate[]
  save(name: string, sound: ChartAlertSound): TemplateSaveResult
  rename(oldName: string, newName: string): TemplateSaveResult
  remove(name: string): boolean
  /** The stored default sound, else "bell" once. */
  defaultSound(): ChartAlertSound
  saveDefault(sound: ChartAlertSound): boolean
}

const cleanName = (name: string) => name.trim().normalize('NFC')

export function chartAlertSoundTemplates(storage: PageStorage | null): SoundTemplateStore {
  const read = (name: string): ChartAlertSound | null => parseChartAlertSound(readJson(storage, SOUND_TEMPLATE_PREFIX + name))

  const save = (raw: string, sound: ChartAlertSound): TemplateSaveResult => {
    const name = cleanName(raw)
    if (!isTemplateName(name)) return 'badName'
    const valid = parseChartAlertSound(sound)
    if (!valid || !storage) return 'storageError'
    const held = readStored(storage, SOUND_TEMPLATE_PREFIX + name)
    if (!held.ok) return 'storageError'
    if (held.text !== null) return 'duplicate'
    return writeJson(storage, SOUND_TEMPLATE_PREFIX + name, valid) ? 'saved' : 'storageError'
  }

  return {
    list() {
      const out: SoundTemplate[] = []
      for (const key of storedKeys(storage, SOUND_TEMPLATE_PREFIX)) {
        const name = key.slice(SOUND_TEMPLATE_PREFIX.length)
        if (!isTemplateName(name)) continue
        const sound = read(name)
        if (sound) out.push({ name, ...sound })
      }
      return out.sort((a, b) => a.name.localeCompare(b.name))
    },
    save,
    rename(oldName, raw) {
      const name = cleanName(raw)
      if (!isTemplateName(oldName) || !isTemplateName(name)) return 'badName'
      const sound = storage ? read(oldName) : null
      if (!sound) return 'storageError'
      if (name === oldName) return 'saved'
      const result = save(name, sound)
      if (result === 'saved') removeStored(storage, SOUND_TEMPLATE_PREFIX + oldName)
      return result
    },
    remove(name) {
      if (!isTemplateName(name) || !storage) return false
      return removeStored(storage, SOUND_TEMPLATE_PREFIX + name)
    },
    defaultSound() {
      return parseChartAlertSound(readJson(storage, DEFAULT_SOUND_KEY)) ?? { ...DEFAULT_ALERT_SOUND }
    },
    saveDefault(sound) {
      const valid = parseChartAlertSound(sound)
      return valid !== null && writeJson(storage, DEFAULT_SOUND_KEY, valid)
    },
  }
}

export interface ChartAlertSoundPatch {
  sound?: ChartAlertSound['tone']
  repeats?: number
  volume?: number
  alertName?: string
}

/**
 * What a rule must change to take a template's sound: only the fields that differ. A missing
 * volume counts as 100 and a missing name as empty (an empty name clears the rule's).
 */
export function alertSoundPatch(rule: Pick<ChartAlertRule, 'sound' | 'repeats' | 'volume' | 'alertName'>, sound: ChartAlertSound): ChartAlertSoundPatch {
  const patch: ChartAlertSoundPatch = {}
  if (sound.tone !== rule.sound) patch.sound = sound.tone
  if (sound.repeats !== rule.repeats) patch.repeats = sound.repeats
  if ((sound.volume ?? 100) !== (rule.volume ?? 100)) patch.volume = sound.volume ?? 100
  if ((sound.alertName ?? '') !== (rule.alertName ?? '')) patch.alertName = sound.alertName ?? ''
  return patch
}
