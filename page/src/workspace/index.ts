// The trading workspace's public module: the panel kit, the colour picker and the glass surfaces
// that the workspace's panels, the risk panel and the journal editor build on.
export * from './kit'
export * from './color'
export * from './glass'
export * from './templates'
