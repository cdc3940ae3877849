// Whether workspaces share drawings through the host's drawing store. It is off: drawings travel
// between panes by the in-window relay and between workspaces by tab-sync messages, and the page
// calls no drawing-store command and never listens to the store's event.

function storeSyncSwitch(): boolean {
  return false
}

/** Read once at page load. */
export const workspaceStoreSyncEnabled: boolean = storeSyncSwitch()
