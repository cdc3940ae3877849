// The tab template menu of the workspace toolbar: whole tabs saved by name, loaded into the tab,
// a default tab and the tab reset.
import { useDictionary, useLocale } from '../../i18n/context'
import { saveRiskSettings } from '../../trading/risk'
import type { WorkspaceSlotContext } from '../page/slots'
import {
  addTabTemplate,
  captureTabTemplate,
  loadTabTemplate,
  removeTabTemplate,
  renameTabTemplate,
  resetTabWorkspace,
  saveDefaultTemplate,
  useTabTemplates,
  type TemplateLoad,
} from '../persistence/tabTemplates'
import { TemplateMenu, type TemplateMenuTexts } from './TemplateMenu'
import { TEMPLATE_MENU_TEXT, TEMPLATE_ROW_TEXT } from './templateText'

export function TabTemplateMenu({ ctx }: { ctx: WorkspaceSlotContext }) {
  const t = useDictionary(TEMPLATE_MENU_TEXT)
  const rowText = useDictionary(TEMPLATE_ROW_TEXT)
  const locale = useLocale()
  const [list, store] = useTabTemplates()
  const texts: TemplateMenuTexts = {
    button: t.tabTemplate,
    title: t.tabTemplates,
    empty: t.noTabTemplates,
    saveAs: t.saveAs,
    saveDefault: t.saveDefault,
    reset: t.resetTab,
    about: { label: t.about, note: t.tabNote },
    renameTitle: rowText.rename,
    placeholder: t.placeholder,
    cancel: t.cancel,
    save: t.save,
    enterName: t.enterName,
  }
  const capture = () => captureTabTemplate(ctx.state, ctx.engineOf)
  const load = (loaded: TemplateLoad) => {
    ctx.loadTab(loaded.state, loaded.charts)
    if (loaded.risk) saveRiskSettings(loaded.risk)
  }
  return (
    <TemplateMenu
      variant="mini"
      className="kvw-tool-button kvw-tab-template-button"
      icon={<TabTemplateIcon />}
      texts={texts}
      rows={list.map((tpl) => ({ name: tpl.name, inUse: false }))}
      dir={locale.dir}
      lang={locale.tag}
      onApply={(name) => {
        const tpl = store.get().find((x) => x.name === name)
        const loaded = tpl ? loadTabTemplate(ctx.state, tpl.data) : null
        if (!loaded) {
          ctx.notify(t.loadFailed)
          return
        }
        load(loaded)
        ctx.notify(t.applied(name))
      }}
      onSave={(name) => {
        if (!store.update((l) => addTabTemplate(l, name, capture()))) return t.storageFailed
        ctx.notify(t.saved(name))
        return null
      }}
      onRename={(from, to) => {
        const r = renameTabTemplate(store.get(), from, to)
        if (!r.ok) return r.error === 'exists' ? t.nameUsed : t.enterName
        store.update(() => r.list)
        return null
      }}
      onDelete={(name) => {
        store.update((l) => removeTabTemplate(l, name))
        ctx.notify(t.removed(name))
        return null
      }}
      onSaveDefault={() => {
        if (!saveDefaultTemplate(capture())) return t.storageFailed
        ctx.notify(t.tabDefault)
        return null
      }}
      onReset={() => {
        load(resetTabWorkspace(ctx.state))
        ctx.notify(t.tabReset)
      }}
    />
  )
}

function TabTemplateIcon() {
  return (
    <svg className="kvw-tool-icon" viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false" fill="none" stroke="currentColor" strokeWidth="1.7" strokeLinecap="round" strokeLinejoin="round">
      <rect x="3.5" y="5" width="17" height="14" rx="2" />
      <path d="M3.5 9h17M9 9v10" />
    </svg>
  )
}
