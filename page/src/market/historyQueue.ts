// The history fetch queue: at most one older page in flight per terminal, no entry twice, and a
// scope (terminal and epoch) whose change empties the queue and voids what is in flight.

export interface HistoryFetchEntry {
  readonly terminal: string
  readonly chartKey: string
  readonly symbol: string
  readonly timeframe: string
  readonly priority: 'active'
  /** The queue generation the entry was queued under. */
  readonly generation: number
}

export class HistoryFetchQueue {
  private scopeKey = ''
  private gen = 0
  private readonly waiting: HistoryFetchEntry[] = []
  private readonly inFlight = new Map<string, HistoryFetchEntry>()

  /** Scopes the queue to a terminal and epoch; a different scope raises the generation and empties it. */
  scope(terminal: string, epoch: number): void {
    const key = JSON.stringify([terminal, epoch])
    if (key === this.scopeKey) return
    this.scopeKey = key
    this.gen++
    this.waiting.length = 0
    this.inFlight.clear()
  }

  get generation(): number {
    return this.gen
  }

  /** Queues a page unless the same one is in flight or waiting; returns whether it was queued. */
  add(terminal: string, chartKey: string, symbol: string, timeframe: string): boolean {
    const same = (e: HistoryFetchEntry | undefined) => !!e && e.terminal === terminal && e.chartKey === chartKey
    if (same(this.inFlight.get(terminal)) || this.waiting.some(same)) return false
    this.waiting.push({ terminal, chartKey, symbol, timeframe, priority: 'active', generation: this.gen })
    return true
  }

  /** The next entry of a terminal, marked in flight; null while one is in flight or none waits. */
  take(terminal: string): HistoryFetchEntry | null {
    if (this.inFlight.has(terminal)) return null
    const i = this.waiting.findIndex((e) => e.terminal === terminal)
    if (i < 0) return null
    const [entry] = this.waiting.splice(i, 1)
    this.inFlight.set(terminal, entry!)
    return entry!
  }

  /** Puts a page of this chart in flight at once (dropping a waiting copy), unless the terminal has one in flight. */
  claim(terminal: string, chartKey: string, symbol: string, timeframe: string): HistoryFetchEntry | null {
    if (this.inFlight.has(terminal)) return null
    const i = this.waiting.findIndex((e) => e.terminal === terminal && e.chartKey === chartKey)
    if (i >= 0) this.waiting.splice(i, 1)
    const entry: HistoryFetchEntry = { terminal, chartKey, symbol, timeframe, priority: 'active', generation: this.gen }
    this.inFlight.set(terminal, entry)
    return entry
  }

  done(entry: HistoryFetchEntry): void {
    if (this.inFlight.get(entry.terminal) === entry) this.inFlight.delete(entry.terminal)
  }

  /** Whether a result of this entry may still be applied. */
  isCurrent(entry: HistoryFetchEntry): boolean {
    return entry.generation === this.gen
  }

  /** Drops the waiting entries of chart keys that are no longer wanted. */
  keepOnly(wanted: (chartKey: string) => boolean): void {
    for (let i = this.waiting.length - 1; i >= 0; i--) if (!wanted(this.waiting[i]!.chartKey)) this.waiting.splice(i, 1)
  }

  queued(): readonly HistoryFetchEntry[] {
    return this.waiting
  }
}
