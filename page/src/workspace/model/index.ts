// The workspace's layout model: its state and reducer, the layouts and the grid geometry.
export * from './layouts'
export * from './sync'
export * from './state'
export { workspaceReducer, alignSymbols, reducePaneMaps, resizeSizes, type WorkspaceAction } from './reducer'
export * from './grid'
export { LAYOUT_TEXT, layoutTitle, type LayoutText } from './layoutText'
export { LayoutDividers, keyedValue, pointerFraction, type LayoutDividersProps } from './LayoutDividers'
export { usePanesWidth } from './usePanesWidth'
