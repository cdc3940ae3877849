// The chart template menu of the chart settings dialog and its "Current template" line. The
// workspace keeps the current template of its tab; per engine the menu remembers what the chart
// looked like right after the last apply or save, to tell whether a template is still in use.
import { useState } from 'react'
import type { ChartEngine } from '../../chart-engine/index'
import { useDictionary, useLocale } from '../../i18n/context'
import { CHART_SETTINGS_TEXT } from '../panels/chartSettingsText'
import { applyChartTemplate, captureChartTemplate, skippedIds } from './chartTemplates'
import { MAX_CHART_TEMPLATES, removeChartTemplate, renameChartTemplate, saveChartTemplate, saveInto, templateLibraryStore, useTemplateLibrary, type LibraryRename, type SaveOutcome, type TemplateLibraryStore } from './library'
import { stableJson } from './stableJson'
import { TemplateMenu, type TemplateMenuTexts } from './TemplateMenu'
import { TEMPLATE_MENU_TEXT, TEMPLATE_ROW_TEXT, type TemplateMenuText } from './templateText'

interface Signature {
  readonly name: string
  readonly json: string
}

const signatures = new WeakMap<ChartEngine, Signature>()

function remember(engine: ChartEngine, name: string): void {
  signatures.set(engine, { name, json: stableJson(captureChartTemplate(engine)) })
}

/** The notice of a save that the library did not keep, or null when it was stored. */
export function saveProblem(t: TemplateMenuText, outcome: SaveOutcome, most: string): string | null {
  return outcome === 'full' ? t.listFull(most) : outcome === 'refused' ? t.storageFailed : null
}

/** The current template while the library still holds it. */
export function useCurrentTemplate(current: string | null, store: TemplateLibraryStore = templateLibraryStore()): string | null {
  const library = useTemplateLibrary(store)
  return current !== null && library.chart.some((t) => t.name === current) ? current : null
}

export function ChartTemplateLine({ current }: { current: string | null }) {
  const t = useDictionary(TEMPLATE_MENU_TEXT)
  const name = useCurrentTemplate(current)
  return <p className="kvw-template-current">{name === null ? t.noTemplate : t.currentTemplate(name)}</p>
}

export interface ChartTemplateMenuProps {
  engine: ChartEngine
  /** The tab's current template name. */
  current: string | null
  onCurrent: (name: string | null) => void
  notify: (text: string) => void
  store?: TemplateLibraryStore
}

export function ChartTemplateMenu({ engine, current: stored, onCurrent, notify, store = templateLibraryStore() }: ChartTemplateMenuProps) {
  const t = useDictionary(TEMPLATE_MENU_TEXT)
  const rowText = useDictionary(TEMPLATE_ROW_TEXT)
  const cs = useDictionary(CHART_SETTINGS_TEXT)
  const locale = useLocale()
  const library = useTemplateLibrary(store)
  const current = useCurrentTemplate(stored, store)
  const [capture, setCapture] = useState<string | null>(null)

  const texts: TemplateMenuTexts = {
    button: t.template,
    title: t.templates,
    empty: t.noChartTemplates,
    saveAs: t.saveAs,
    reset: cs.resetChart,
    about: { label: t.about, note: t.chartNote },
    renameTitle: rowText.rename,
    placeholder: t.placeholder,
    cancel: t.cancel,
    save: t.save,
    enterName: t.enterName,
  }
  const signature = signatures.get(engine)
  const rows = library.chart.map((tpl) => ({
    name: tpl.name,
    inUse: capture !== null && tpl.name === current && (signature?.name === tpl.name ? signature.json : stableJson(tpl.data)) === capture,
  }))

  return (
    <TemplateMenu
      variant="footer"
      texts={texts}
      rows={rows}
      dir={locale.dir}
      lang={locale.tag}
      onOpen={() => setCapture(stableJson(captureChartTemplate(engine)))}
      onApply={(name) => {
        const tpl = store.get().chart.find((x) => x.name === name)
        if (!tpl) return
        const skipped = skippedIds(applyChartTemplate(engine, tpl.data))
        onCurrent(name)
        remember(engine, name)
        notify(t.applied(name) + (skipped.length > 0 ? ' · ' + t.notAvailable + skipped.map((id) => locale.ltr(id)).join(', ') : ''))
      }}
      onSave={(name) => {
        const data = captureChartTemplate(engine)
        const outcome = saveInto(store, (l) => saveChartTemplate(l, name, data))
        if (outcome !== 'full') {
          onCurrent(name)
          remember(engine, name)
        }
        notify(saveProblem(t, outcome, locale.integer(MAX_CHART_TEMPLATES)) ?? t.saved(name))
        return null
      }}
      onRename={(from, to) => {
        let result: LibraryRename = { ok: false, error: 'missing' }
        store.update((l) => {
          result = renameChartTemplate(l, from, to)
          return result.ok ? result.library : l
        })
        const r = result as LibraryRename
        if (!r.ok) return r.error === 'exists' ? t.nameUsed : t.enterName
        if (current === from) onCurrent(r.name)
        const sig = signatures.get(engine)
        if (sig?.name === from) signatures.set(engine, { name: r.name, json: sig.json })
        return null
      }}
      onDelete={(name) => {
        store.update((l) => removeChartTemplate(l, name))
        if (current === name) onCurrent(null)
        if (signatures.get(engine)?.name === name) signatures.delete(engine)
        notify(t.removed(name))
        return null
      }}
      onReset={() => {
        engine.resetSettings()
        onCurrent(null)
      }}
    />
  )
}
