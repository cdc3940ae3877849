// The window's terminal calls one at a time: discovery, snapshots, symbol lists, chart pages,
// switches and the journal's history reads queue here in call order. Tick reads, stored-account
// listings, the process watcher and orders bypass it.

export type ConnectQueue = <T>(task: () => Promise<T>) => Promise<T>

/** A queue of its own (tests, or a caller that must not wait behind the window's calls). */
export function createConnectQueue(): ConnectQueue {
  let tail: Promise<unknown> = Promise.resolve()
  return <T>(task: () => Promise<T>): Promise<T> => {
    // A task that throws before returning its promise still settles its turn.
    const run = tail.then(() => task())
    tail = run.then(
      () => undefined,
      () => undefined,
    )
    return run
  }
}

/** Runs the task once every task queued before it has settled, and returns its promise. */
export const connectQueue: ConnectQueue = createConnectQueue()
