// The alert sound template menu of the alert toolbar and the alert settings dialog: named sounds
// kept one storage key each, read when the menu opens and whenever another window changes them.
import { useEffect, useMemo, useState } from 'react'
import {
  DEFAULT_ALERT_SOUND,
  SOUND_TEMPLATE_PREFIX,
  chartAlertSoundTemplates,
  type SoundTemplate,
  type SoundTemplateStore,
  type TemplateSaveResult,
} from '../../alerts/index'
import { onStorageChange, pageStorage } from '../../frame/storage'
import { useDictionary, useLocale } from '../../i18n/context'
import { TEMPLATE_MENU_TEXT, TEMPLATE_ROW_TEXT, TemplateMenu, type TemplateMenuTexts } from '../templates'
import { soundInUse } from './alertDraft'
import { CHART_ALERT_TEXT, type ChartAlertText } from './chartAlertText'
import type { SoundTemplatesProps } from './soundTemplateSlot'

/** Names of sound templates may be this long. */
export const SOUND_TEMPLATE_NAME_LIMIT = 64

/** The text a store result shows, or null when the template was saved. */
export function soundSaveProblem(result: TemplateSaveResult, t: ChartAlertText): string | null {
  switch (result) {
    case 'saved':
      return null
    case 'badName':
      return t.templateBadName
    case 'duplicate':
      return t.templateDuplicate
    default:
      return t.templateStorageError
  }
}

export interface AlertSoundTemplateMenuProps extends SoundTemplatesProps {
  /** The page's store unless given. */
  readonly store?: SoundTemplateStore
}

export function AlertSoundTemplateMenu({ variant, current, disabled, onApply, store: given }: AlertSoundTemplateMenuProps) {
  const t = useDictionary(CHART_ALERT_TEXT)
  const tm = useDictionary(TEMPLATE_MENU_TEXT)
  const tr = useDictionary(TEMPLATE_ROW_TEXT)
  const { dir, tag } = useLocale()
  const store = useMemo(() => given ?? chartAlertSoundTemplates(pageStorage()), [given])
  const [list, setList] = useState<readonly SoundTemplate[]>([])
  const read = () => setList(store.list())

  // Another window's save, rename, removal or a storage clear is read in.
  useEffect(
    () =>
      onStorageChange(({ key }) => {
        if (key === null || key.startsWith(SOUND_TEMPLATE_PREFIX)) setList(store.list())
      }),
    [store],
  )

  const texts: TemplateMenuTexts = {
    button: tm.template,
    empty: tm.noDrawingTemplates,
    saveAs: tm.saveAs,
    saveDefault: tm.saveDefault,
    reset: tm.reset,
    renameTitle: tr.rename,
    placeholder: tm.placeholder,
    cancel: tm.cancel,
    save: tm.save,
    enterName: t.templateBadName,
  }
  const after = (problem: string | null) => {
    read()
    return problem
  }
  return (
    // A disabled field set disables the menu's button while the alert name is invalid.
    <fieldset className="kvw-alert-template" disabled={disabled}>
      <TemplateMenu
        variant={variant}
        texts={texts}
        className={variant === 'mini' ? 'kvw-bar-button kvw-alert-tb-button' : undefined}
        rows={list.map((s) => ({ name: s.name, inUse: soundInUse(s, current) }))}
        nameLimit={SOUND_TEMPLATE_NAME_LIMIT}
        dir={dir}
        lang={tag}
        promptDir={dir}
        onOpen={read}
        onApply={(name) => {
          const s = list.find((x) => x.name === name)
          if (s) onApply({ tone: s.tone, repeats: s.repeats, volume: s.volume ?? 100, alertName: s.alertName ?? '' })
        }}
        onSave={(name) => after(soundSaveProblem(store.save(name, current), t))}
        onRename={(from, to) => after(soundSaveProblem(store.rename(from, to), t))}
        onDelete={(name) => after(store.remove(name) ? null : t.templateStorageError)}
        onSaveDefault={() => (store.saveDefault(current) ? null : t.templateStorageError)}
        onReset={() => onApply({ ...DEFAULT_ALERT_SOUND })}
      />
    </fieldset>
  )
}
