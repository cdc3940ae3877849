// Money and grouping helpers shared by the sample data and the live history.

/** round(x × 100) ÷ 100, halves toward positive infinity. */
export function roundCents(x: number): number {
  return Math.round(x * 100) / 100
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
