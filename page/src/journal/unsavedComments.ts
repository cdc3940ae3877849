// Typed notes that were neither saved nor cancelled, per trade, for as long as the window lives:
// a drawer closed by a stray click or Escape must not throw away what the user wrote.
import type { JournalKey } from './journalClient'

const drafts = new Map<string, string>()

const keyOf = (key: JournalKey) => JSON.stringify([key.login, key.server, key.trade])

export const unsavedComments = {
  get: (key: JournalKey): string | undefined => drafts.get(keyOf(key)),
  /** Keeps the comment when it differs from the stored one, else forgets the trade's draft. */
  keep(key: JournalKey, comment: string, stored: string): void {
    if (comment === stored) drafts.delete(keyOf(key))
    else drafts.set(keyOf(key), comment)
  },
  drop: (key: JournalKey): void => void drafts.delete(keyOf(key)),
  clear: (): void => drafts.clear(),
}
