// Money and grouping helpers shared by the sample data and the live history.

/** round(x × 100) ÷ 100, halves toward positive infinity; never −0, which would show as "−0.00". */
export function roundCents(x: number): number {
  return Math.round(x * 100) / 100 + 0
}

export type TradeStatus = 'Win' | 'Loss' | 'Breakeven'

/** A closed trade's result word by the sign of its net profit. */
export function tradeStatus(profit: number): TradeStatus {
  return profit > 0 ? 'Win' : profit < 0 ? 'Loss' : 'Breakeven'
}

/** Groups items by a key, groups and items in first-seen order. */
export function groupByKey<T, K>(items: readonly T[], keyOf: (item: T) => K): Map<K, T[]> {
  const groups = new Map<K, T[]>()
  for (const item of items) {
    const k = keyOf(item)
    const g = groups.get(k)
    if (g) g.push(item)
    else groups.set(k, [item])
  }
  return groups
}
