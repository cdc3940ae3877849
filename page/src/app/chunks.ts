// The trading tab's parts (tradingParts.ts) and the sidebar's pages other than the Dashboard
// (pageParts.ts), each a chunk of its own that the page loads after its first paint.
import { afterFirstPaint, lazyParts } from './lazyParts'

export type TradingParts = typeof import('./tradingParts')
export type PageParts = typeof import('./pageParts')

export const tradingParts = lazyParts<TradingParts>(() => import('./tradingParts'))
export const pageParts = lazyParts<PageParts>(() => import('./pageParts'))

/** Starts both loads once the first screen has painted. */
export function preloadParts(): void {
  afterFirstPaint(() => {
    void pageParts.load().catch(() => undefined)
    void tradingParts.load().catch(() => undefined)
  })
}
