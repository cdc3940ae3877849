// The alert settings dialog's draft and what saving it writes: only what differs from the rule as
// the dialog opened, so a change made elsewhere meanwhile is not written back.
import { DEFAULT_ALERT_SOUND, alertSoundPatch, cleanAlertName, type AlertTone, type ChartAlertRule, type ChartAlertSound, type ChartAlertSoundPatch } from '../../alerts/index'

export interface AlertDraft {
  readonly tone: AlertTone
  readonly repeats: number
  /** 0 to 100. */
  readonly volume: number
  /** As typed; checked on saving. */
  readonly name: string
}

type RuleSound = Pick<ChartAlertRule, 'sound' | 'repeats' | 'volume' | 'alertName'>

export function draftOf(rule: RuleSound): AlertDraft {
  return { tone: rule.sound, repeats: rule.repeats, volume: rule.volume ?? 100, name: rule.alertName ?? '' }
}

/** The rule's sound in the templates' form. */
export function soundOf(rule: RuleSound): ChartAlertSound {
  return { tone: rule.sound, repeats: rule.repeats, volume: rule.volume ?? 100, alertName: rule.alertName ?? '' }
}

/** The draft's sound in the templates' form, or null while its name is invalid. */
export function draftSound(draft: AlertDraft): ChartAlertSound | null {
  const name = cleanAlertName(draft.name)
  return name === null ? null : { tone: draft.tone, repeats: draft.repeats, volume: draft.volume, alertName: name }
}

/** Whether the typed name can be saved (empty is the default name). */
export const draftNameValid = (draft: AlertDraft): boolean => cleanAlertName(draft.name) !== null

/**
 * What saving writes: the fields that differ from the rule as opened (a missing volume counts as
 * 100, a missing name as empty), or null while the name is invalid.
 */
export function draftPatch(opened: RuleSound, draft: AlertDraft): ChartAlertSoundPatch | null {
  const sound = draftSound(draft)
  return sound ? alertSoundPatch(opened, sound) : null
}

/** A template's sound over the draft; the draft keeps its name when the template has none. */
export function draftWithSound(draft: AlertDraft, sound: ChartAlertSound): AlertDraft {
  return { tone: sound.tone, repeats: sound.repeats, volume: sound.volume ?? 100, name: sound.alertName ? sound.alertName : draft.name }
}

/** The default sound (bell once, full volume), keeping the draft's name. */
export function resetDraft(draft: AlertDraft): AlertDraft {
  return { tone: DEFAULT_ALERT_SOUND.tone, repeats: DEFAULT_ALERT_SOUND.repeats, volume: 100, name: draft.name }
}

/** A template is in use when tone, play count, volume and name all equal the current sound. */
export function soundInUse(template: ChartAlertSound, current: ChartAlertSound): boolean {
  const asRule: RuleSound = { sound: current.tone, repeats: current.repeats, volume: current.volume, alertName: current.alertName }
  return Object.keys(alertSoundPatch(asRule, template)).length === 0
}
