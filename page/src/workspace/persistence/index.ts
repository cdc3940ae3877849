// Keeping workspaces: the stored document, saving and pruning, shared sync defaults, tab
// templates and the dialogs' last sub-tabs.
export * from './document'
export * from './tabWorkspace'
export * from './saver'
export * from './sharedSync'
export * from './tabTemplates'
export * from './lastTab'
