// The alert settings dialog: name, tone, volume and play count of one alert, edited as a draft
// and saved once, as a patch of what differs from the rule as the dialog opened.
import { useEffect, useId, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react'
import { ALERT_TONES, previewAlertTone, type AlertTone, type ChartAlertPatch, type ChartAlertRule } from '../../alerts/index'
import { CrossIcon, Icon, cx } from '../../frame/kit'
import { useLocale } from '../../i18n/context'
import { AnchoredPopover, DRAG_ATTR, SettingRow, ShellSelect, inTree, type Size } from '../kit'
import { draftNameValid, draftOf, draftPatch, draftSound, draftWithSound, resetDraft, type AlertDraft } from './alertDraft'
import type { ChartAlertText } from './chartAlertText'
import { dialogAnchor } from './markerModel'
import { keepFromChart, stopEvent } from './shield'
import type { SoundTemplatesSlot } from './soundTemplateSlot'

const PREVIEW_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End'])
const composing = (e: KeyboardEvent) => e.nativeEvent.isComposing || e.keyCode === 229

export interface ChartAlertSettingsDialogProps {
  readonly text: ChartAlertText
  readonly rule: ChartAlertRule
  /** The marker's point in the layer. */
  readonly point: { readonly x: number; readonly y: number }
  readonly soundTemplates?: SoundTemplatesSlot
  /** Writes the patch; true when the store took it. */
  readonly onSave: (patch: ChartAlertPatch) => boolean
  /** `back`: focus returns to the marker (false when the close came from a click or focus elsewhere). */
  readonly onClose: (back: boolean) => void
}

export function ChartAlertSettingsDialog({ text: t, rule, point, soundTemplates, onSave, onClose }: ChartAlertSettingsDialogProps) {
  const locale = useLocale()
  const ids = useId()
  // The rule as it was when the dialog opened: what the draft starts from and the patch is made against.
  const [opened] = useState(rule)
  const [draft, setDraft] = useState<AlertDraft>(() => draftOf(rule))
  const draftRef = useRef(draft)
  draftRef.current = draft
  const [renaming, setRenaming] = useState(false)
  const [failed, setFailed] = useState(false)
  const [layer, setLayer] = useState<HTMLDivElement | null>(null)
  const [size, setSize] = useState<Size>({ width: 0, height: 0 })
  const body = useRef<HTMLDivElement | null>(null)
  const saved = useRef(false)
  const escapeOutside = useRef(false)

  useEffect(() => {
    if (!layer) return
    const measure = () => setSize((s) => (s.width === layer.clientWidth && s.height === layer.clientHeight ? s : { width: layer.clientWidth, height: layer.clientHeight }))
    measure()
    if (typeof ResizeObserver !== 'function') return
    const observer = new ResizeObserver(measure)
    observer.observe(layer)
    return () => observer.disconnect()
  }, [layer])

  // Escape pressed outside the dialog closes it without saving, as inside.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || e.isComposing) return
      escapeOutside.current = true
      clearTimeout(timer)
      timer = setTimeout(() => (escapeOutside.current = false), 0)
    }
    document.addEventListener('keydown', onKey, true)
    return () => {
      clearTimeout(timer)
      document.removeEventListener('keydown', onKey, true)
    }
  }, [])

  const valid = draftNameValid(draft)
  const defaultName = rule.kind === 'price' ? t.price : t.time

  /** Saves once: an invalid name does nothing, an unchanged draft just closes, a refusal stays open. */
  const save = (back: boolean) => {
    if (saved.current) return
    const patch = draftPatch(opened, draftRef.current)
    if (patch === null) return
    if (Object.keys(patch).length > 0 && !onSave(patch)) {
      setFailed(true)
      return
    }
    saved.current = true
    onClose(back)
  }
  const dismiss = () => {
    if (saved.current) return
    saved.current = true
    onClose(true)
  }

  const change = (next: Partial<AlertDraft>) => {
    setFailed(false)
    setDraft((d) => ({ ...d, ...next }))
  }
  const preview = (tone: AlertTone, volume: number) => {
    if (tone !== 'silent') previewAlertTone(tone, volume)
  }

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    // Enter and Escape while composing text belong to the input method.
    if (composing(e)) {
      e.stopPropagation()
      return
    }
    if (e.key === 'Escape') {
      e.preventDefault()
      e.stopPropagation()
      dismiss()
    }
  }
  const onBlur = (e: FocusEvent<HTMLDivElement>) => {
    const next = e.relatedTarget
    const tree = body.current?.closest('[data-kvw-tree]')?.getAttribute('data-kvw-tree') ?? ''
    if (next instanceof Element && !inTree(next, tree) && !next.closest('.kvw-pop')) save(false)
  }

  const title = draft.name.trim() !== '' && valid ? draft.name.trim() : defaultName
  const volumeText = locale.pct(draft.volume)
  return (
    <div
      ref={setLayer}
      className="kvw-alert-dialog-layer"
      dir={locale.dir}
      onPointerDown={stopEvent}
      {...keepFromChart}
    >
      {layer ? (
        <AnchoredPopover
          anchor={dialogAnchor(point, size)}
          owner={null}
          host={layer}
          role="dialog"
          label={t.alertSettings}
          className="kvw-pop kvw-alert-settings"
          dir={locale.dir}
          lang={locale.tag}
          focus=".kvw-alert-rename"
          onClose={() => {
            // Escape pressed elsewhere closes without saving; a press outside saves.
            if (escapeOutside.current) dismiss()
            else save(false)
          }}
        >
          <div ref={body} className="kvw-alert-settings-body" onKeyDown={onKeyDown} onBlur={onBlur}>
            <div className="kvw-head is-grip" {...{ [DRAG_ATTR]: '' }}>
              <button
                type="button"
                className="kvw-icon-button kvw-alert-rename"
                aria-label={t.renameAlert}
                title={t.renameAlert}
                aria-pressed={renaming}
                onClick={() => setRenaming((on) => !on)}
              >
                <Icon>
                  <path d="M4 20h4L19 9l-4-4L4 16zM14 6l4 4" />
                </Icon>
              </button>
              {renaming ? (
                <input
                  className={cx('kvw-input', 'kvw-alert-name', !valid && 'is-invalid')}
                  type="text"
                  aria-label={t.alertName}
                  aria-invalid={!valid}
                  aria-describedby={valid ? undefined : ids + '-name-error'}
                  placeholder={defaultName}
                  value={draft.name}
                  spellCheck={false}
                  autoFocus
                  onFocus={(e) => e.currentTarget.select()}
                  onChange={(e) => change({ name: e.currentTarget.value })}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter' && !composing(e)) {
                      e.preventDefault()
                      save(true)
                    }
                  }}
                />
              ) : (
                <h2 className="kvw-head-title" id={ids + '-title'}>
                  {title}
                </h2>
              )}
              <span className="kvw-alert-symbol" dir="ltr">
                {rule.symbol}
              </span>
              <button type="button" className="kvw-icon-button kvw-head-close" aria-label={t.close} title={t.close} onClick={() => save(true)}>
                <CrossIcon />
              </button>
            </div>
            {!valid ? (
              <p className="kvw-alert-name-error" id={ids + '-name-error'} role="alert">
                {t.invalidName}
              </p>
            ) : null}
            <div className="kvw-alert-settings-rows">
              <SettingRow label={t.tone}>
                <ShellSelect
                  label={t.tone}
                  value={draft.tone}
                  options={ALERT_TONES.map((tone) => ({ value: tone, label: t.tones[tone] }))}
                  onChange={(tone) => {
                    change({ tone })
                    preview(tone, draftRef.current.volume)
                  }}
                />
              </SettingRow>
              <SettingRow label={t.soundVolume}>
                <input
                  className="kvw-alert-volume"
                  type="range"
                  min={0}
                  max={100}
                  step={1}
                  value={draft.volume}
                  aria-label={t.soundVolume}
                  aria-valuetext={volumeText}
                  disabled={draft.tone === 'silent'}
                  onChange={(e) => change({ volume: Math.round(Number(e.currentTarget.value)) })}
                  onPointerUp={(e) => preview(draftRef.current.tone, Math.round(Number(e.currentTarget.value)))}
                  onKeyUp={(e) => {
                    if (PREVIEW_KEYS.has(e.key)) preview(draftRef.current.tone, Math.round(Number(e.currentTarget.value)))
                  }}
                />
                <output className="kvw-alert-volume-value">{volumeText}</output>
              </SettingRow>
              <SettingRow label={t.playCount}>
                <ShellSelect
                  label={t.playCount}
                  value={String(draft.repeats)}
                  options={[1, 2, 3, 4, 5].map((n) => ({ value: String(n), label: locale.integer(n) }))}
                  onChange={(n) => change({ repeats: Number(n) })}
                />
              </SettingRow>
            </div>
            {failed ? (
              <p className="kvw-alert-not-saved" role="alert">
                {t.notSaved}
              </p>
            ) : null}
            <div className="kvw-alert-settings-foot">
              {soundTemplates
                ? soundTemplates({
                    variant: 'footer',
                    current: draftSound(draft) ?? draftSound({ ...draft, name: '' })!,
                    disabled: !valid,
                    onApply: (sound) => {
                      setFailed(false)
                      setDraft((d) => draftWithSound(d, sound))
                    },
                  })
                : null}
              <button
                type="button"
                className="kvw-button"
                onClick={() => {
                  setFailed(false)
                  setDraft((d) => resetDraft(d))
                }}
              >
                {t.reset}
              </button>
              <span className="kvw-alert-foot-gap" />
              <button type="button" className="kvw-button is-primary" disabled={!valid} onClick={() => save(true)}>
                {t.done}
              </button>
            </div>
          </div>
        </AnchoredPopover>
      ) : null}
    </div>
  )
}
