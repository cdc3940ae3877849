// How far a symbol has moved since the day's open, for the Volatility card.

/** (bid − day open) ÷ day open × 100; 0 when the day open is missing or 0. */
export function dayMove(bid: number, dayOpen: number | null): number {
  if (dayOpen === null || dayOpen === 0 || !Number.isFinite(dayOpen)) return 0
  return ((bid - dayOpen) / dayOpen) * 100
}
