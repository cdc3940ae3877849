// The drawing template menu: templates of one tool type, applied to a drawing or to the tool's
// defaults for new drawings, in the drawing settings dialog and on the drawing toolbar.
import type { ChartEngine } from '../../chart-engine/index'
import { useDictionary, useLocale } from '../../i18n/context'
import { saveProblem } from './ChartTemplateMenu'
import { applyDrawingTemplate, drawingTemplateValues, resetDrawingTarget, saveDrawingAsDefault, targetKey, type DrawingTemplateTarget } from './chartTemplates'
import {
  MAX_TOOL_TEMPLATES,
  drawingTemplatesOf,
  removeDrawingTemplate,
  renameDrawingTemplate,
  saveDrawingTemplate,
  saveInto,
  templateLibraryStore,
  useTemplateLibrary,
  type LibraryRename,
  type TemplateLibraryStore,
} from './library'
import { stableJson } from './stableJson'
import { TemplateMenu, type TemplateMenuTexts } from './TemplateMenu'
import { TEMPLATE_MENU_TEXT, TEMPLATE_ROW_TEXT } from './templateText'

interface Signature {
  readonly tool: string
  readonly name: string
  readonly json: string
}

/** Per engine, the template last applied or saved for each target ("d:" id or "t:" type) and the values right after. */
const remembered = new WeakMap<ChartEngine, Map<string, Signature>>()

function memoryOf(engine: ChartEngine): Map<string, Signature> {
  let m = remembered.get(engine)
  if (!m) {
    m = new Map()
    remembered.set(engine, m)
  }
  return m
}

export interface DrawingTemplateMenuProps {
  engine: ChartEngine
  target: DrawingTemplateTarget
  variant: 'footer' | 'mini'
  /** The drawing or the rail is locked. */
  locked: boolean
  notify: (text: string) => void
  store?: TemplateLibraryStore
}

export function DrawingTemplateMenu({ engine, target, variant, locked, notify, store = templateLibraryStore() }: DrawingTemplateMenuProps) {
  const t = useDictionary(TEMPLATE_MENU_TEXT)
  const rowText = useDictionary(TEMPLATE_ROW_TEXT)
  const locale = useLocale()
  const library = useTemplateLibrary(store)
  const key = targetKey(target)
  const values = drawingTemplateValues(engine, target)
  const now = values ? stableJson(values) : null
  const memory = memoryOf(engine)
  const last = memory.get(key)
  const rows = drawingTemplatesOf(library, target.type).map((tpl) => ({
    name: tpl.name,
    inUse: now !== null && ((last?.name === tpl.name && last.json === now) || stableJson(tpl.props) === now),
  }))
  const note = (name: string) => {
    const after = drawingTemplateValues(engine, target)
    if (after) memory.set(key, { tool: target.type, name, json: stableJson(after) })
  }
  const texts: TemplateMenuTexts = {
    button: t.template,
    empty: t.noDrawingTemplates,
    saveAs: t.saveAs,
    saveDefault: t.saveDefault,
    reset: t.reset,
    renameTitle: rowText.rename,
    placeholder: t.placeholder,
    cancel: t.cancel,
    save: t.save,
    enterName: t.enterName,
  }
  return (
    <TemplateMenu
      variant={variant}
      texts={texts}
      rows={rows}
      locked={locked}
      dir={locale.dir}
      lang={locale.tag}
      onApply={(name) => {
        const tpl = drawingTemplatesOf(store.get(), target.type).find((x) => x.name === name)
        if (!tpl) return
        applyDrawingTemplate(engine, target, tpl.props)
        note(name)
        notify(t.applied(name))
      }}
      onSave={(name) => {
        const current = drawingTemplateValues(engine, target)
        if (!current) return null
        const outcome = saveInto(store, (l) => saveDrawingTemplate(l, target.type, name, current))
        if (outcome !== 'full') note(name)
        notify(saveProblem(t, outcome, locale.integer(MAX_TOOL_TEMPLATES)) ?? t.saved(name))
        return null
      }}
      onRename={(from, to) => {
        let result: LibraryRename = { ok: false, error: 'missing' }
        store.update((l) => {
          result = renameDrawingTemplate(l, target.type, from, to)
          return result.ok ? result.library : l
        })
        const r = result as LibraryRename
        if (!r.ok) return r.error === 'exists' ? t.nameUsed : t.enterName
        for (const [k, sig] of memory) if (sig.tool === target.type && sig.name === from) memory.set(k, { ...sig, name: r.name })
        return null
      }}
      onDelete={(name) => {
        store.update((l) => removeDrawingTemplate(l, target.type, name))
        for (const [k, sig] of memory) if (sig.tool === target.type && sig.name === name) memory.delete(k)
        notify(t.removed(name))
        return null
      }}
      onSaveDefault={
        target.kind === 'drawing'
          ? () => {
              if (saveDrawingAsDefault(engine, target)) notify(t.drawingDefault)
              return null
            }
          : undefined
      }
      onReset={() => {
        resetDrawingTarget(engine, target)
        memory.delete(key)
      }}
    />
  )
}
