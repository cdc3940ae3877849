// The page's side of the trade journal: the five journal commands of the host, picture files read
// for upload, and one error code for every failure. Outside the desktop shell nothing is sent.
import { invoke, isLiveShell } from '../frame/host'

/** One closed trade's journal: the account by login and server, the trade by its id ("d" + ticket). */
export interface JournalKey {
  readonly login: number
  readonly server: string
  readonly trade: string
}

/** A stored picture as the page shows it. */
export interface JournalPicture {
  /** The picture's file name, for example 000001.png. */
  readonly id: string
  readonly mime: string
  /** A data address of the picture's bytes. */
  readonly src: string
}

export interface JournalEntry {
  readonly comment: string
  readonly images: readonly JournalPicture[]
}

export const EMPTY_JOURNAL_ENTRY: JournalEntry = { comment: '', images: [] }

/** The codes the page tells apart; any other failure reads as "journal_write_failed". */
export const JOURNAL_ERROR_CODES = [
  'journal_unavailable',
  'journal_key_invalid',
  'journal_image_invalid',
  'journal_image_too_large',
  'journal_image_limit',
  'journal_comment_too_large',
  'journal_read_failed',
  'journal_dir_unavailable',
] as const

export type JournalErrorCode = (typeof JOURNAL_ERROR_CODES)[number] | 'journal_write_failed'

export const JOURNAL_UNAVAILABLE = 'journal_unavailable'

/** Fails with "journal_unavailable" outside the desktop shell, before anything is sent. */
export function requireLiveShell(): void {
  if (!isLiveShell()) throw new Error(JOURNAL_UNAVAILABLE)
}

async function call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  requireLiveShell()
  return invoke(cmd, args)
}

const keyArgs = (key: JournalKey) => ({ login: key.login, server: key.server, trade: key.trade })

const pictureSrc = (mime: string, data: string) => 'data:' + mime + ';base64,' + data

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null
}

// A stored picture's file name (a six-digit number and its type's extension) and the types the
// host gives pictures.
const PICTURE_NAME = /^[0-9]{6}\.[a-z]{3,4}$/
const PICTURE_MIMES: readonly string[] = ['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/bmp']
const isPicture = (id: unknown, mime: unknown): id is string => typeof id === 'string' && PICTURE_NAME.test(id) && typeof mime === 'string' && PICTURE_MIMES.includes(mime)

export async function readTradeJournal(key: JournalKey): Promise<JournalEntry> {
  const answer = await call('read_trade_journal', keyArgs(key))
  const record = isRecord(answer) ? answer : {}
  const images: JournalPicture[] = []
  if (Array.isArray(record.images)) {
    for (const item of record.images as unknown[]) {
      if (!isRecord(item)) continue
      const { id, mime, data } = item
      if (isPicture(id, mime) && typeof data === 'string') images.push({ id, mime: mime as string, src: pictureSrc(mime as string, data) })
    }
  }
  return { comment: typeof record.comment === 'string' ? record.comment : '', images }
}

/** The ids of the account's trades that carry a comment or a picture. */
export async function listTradeJournalMarks(login: number, server: string): Promise<ReadonlySet<string>> {
  const answer = await call('list_trade_journal_marks', { login, server })
  const trades = isRecord(answer) ? answer.trades : undefined
  return new Set(Array.isArray(trades) ? (trades as unknown[]).filter((t): t is string => typeof t === 'string') : [])
}

/** Stores the comment; the empty text deletes it. */
export async function writeTradeComment(key: JournalKey, comment: string): Promise<void> {
  await call('write_trade_comment', { ...keyArgs(key), comment })
}

/** Stores one picture given as base64 text; the host names it and checks its type. */
export async function addTradeImage(key: JournalKey, data: string): Promise<JournalPicture> {
  const answer = await call('add_trade_image', { ...keyArgs(key), data })
  // Only an answer naming the stored picture is shown; anything else fails as a write.
  if (!isRecord(answer) || !isPicture(answer.id, answer.mime)) throw new Error('journal_write_failed')
  const mime = answer.mime as string
  return { id: answer.id, mime, src: pictureSrc(mime, data) }
}

export async function removeTradeImage(key: JournalKey, id: string): Promise<void> {
  await call('remove_trade_image', { ...keyArgs(key), id })
}

/** A file's bytes as base64 text (the part of its data address after the first ","). */
export function readFileAsBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const fail = () => reject(new Error('journal_image_invalid'))
    let reader: FileReader
    try {
      reader = new FileReader()
    } catch {
      fail()
      return
    }
    reader.onerror = fail
    reader.onabort = fail
    reader.onload = () => {
      const result = reader.result
      const comma = typeof result === 'string' ? result.indexOf(',') : -1
      if (typeof result !== 'string' || comma < 0) fail()
      else resolve(result.slice(comma + 1))
    }
    try {
      reader.readAsDataURL(file)
    } catch {
      fail()
    }
  })
}

/** The picture files among `files`, in order, at most `room` of them. */
export function pickImageFiles<F extends { readonly type: string }>(files: Iterable<F> | ArrayLike<F> | null | undefined, room: number): F[] {
  if (!files) return []
  const limit = Math.max(0, room)
  return Array.from(files)
    .filter((f) => typeof f.type === 'string' && f.type.startsWith('image/'))
    .slice(0, limit)
}

/** The journal code of a failure: one of the known codes, else "journal_write_failed". */
export function journalErrorCode(error: unknown): JournalErrorCode {
  let text = ''
  if (typeof error === 'string') text = error
  else if (isRecord(error) && typeof error.message === 'string') text = error.message
  return (JOURNAL_ERROR_CODES as readonly string[]).includes(text) ? (text as JournalErrorCode) : 'journal_write_failed'
}
