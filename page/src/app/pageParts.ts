// The sidebar's pages other than the Dashboard, the first screen: the page loads them as one chunk
// of their own (see chunks.ts) right after its first paint.
export { SettingsPage } from '../settings/SettingsPage'
export { AccountScreen, SampleAccountScreen } from '../account'
export { AlertsPage } from '../alerts/index'
export { JournalPage, SampleJournalPage } from '../journal'
export { PortfolioPage, SamplePortfolioPage } from '../portfolio'
