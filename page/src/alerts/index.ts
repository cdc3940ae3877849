// The alerts' public module: what the app root, the pages and the producers of alerts use.
export * from './alertModel'
export { sanitizeAlertName, ALERT_NAME_MAX } from './alertName'
export * from './alertStore'
export * from './alertGenerator'
export * from './alertText'
export { ALERT_TONES, TONE_SECONDS, isAlertTone, isSoundingTone, toneUrl, type AlertTone, type SoundingTone } from './tones'
export {
  SOUND_DIAGNOSTIC_KEY,
  effectiveAlertVolume,
  playAlertSound,
  previewAlertSound,
  unlockAudio,
  type AlertSoundSettings,
  type SoundDiagnostic,
  type SoundStage,
} from './alertSound'
