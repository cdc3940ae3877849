// What every template menu shares: the row with its hold-to-delete, the name prompt and the
// key-sorted JSON that tells whether a template is in use.
export { TemplateRow, TEMPLATE_DELETE_DELAY_MS, type TemplateRowProps, type TemplateRowState } from './TemplateRow'
export { TemplateNamePrompt, TEMPLATE_NAME_LIMIT, type TemplateNamePromptProps, type TemplateNamePromptTexts } from './TemplateNamePrompt'
export { TemplateMenu, aboutPlacement, type TemplateMenuEntry, type TemplateMenuProps, type TemplateMenuTexts } from './TemplateMenu'
export { TEMPLATE_MENU_TEXT, TEMPLATE_ROW_TEXT, type TemplateMenuText, type TemplateRowText } from './templateText'
export { stableJson } from './stableJson'
export {
  addNamed,
  createNamedListStore,
  readNamedList,
  removeNamed,
  renameNamed,
  sameTemplateName,
  templateName,
  type Named,
  type NamedListStore,
  type NamedRename,
  type TemplateNameError,
} from './namedList'
