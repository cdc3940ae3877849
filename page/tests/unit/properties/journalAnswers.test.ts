// The journal client's reading of the host's answers: a journal entry holds only pictures the
// page can show, a stored picture's answer is checked before it is shown, and any other answer
// becomes a journal error code.
import { afterEach, describe, expect, it } from 'vitest'
import { checkAsync, expectNoPollution, fc, hostile } from './hostile'
import { installFakeShell, type FakeShell } from '../../../src/frame/fakeShell'
import { addTradeImage, journalErrorCode, listTradeJournalMarks, readTradeJournal, JOURNAL_ERROR_CODES } from '../../../src/journal/journalClient'

let fake: FakeShell | null = null
afterEach(() => fake?.uninstall())

const KEY = { login: 5120341, server: 'Kestrel-Demo', trade: 'd42' }
const PICTURE = /^[0-9]{6}\.[a-z]{3,4}$/
const MIMES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/bmp']
const entry = { comment: 'Held through the news', images: [{ id: '000001.png', mime: 'image/png', data: 'iVBORw0KGgo=' }, { id: '000003.jpg', mime: 'image/jpeg', data: '/9j/' }] }

const answered = (value: unknown) => {
  fake?.uninstall()
  fake = installFakeShell(() => value)
}

describe('journal answers', () => {
  it('a read keeps only pictures with a picture name and an image type', async () => {
    await checkAsync(hostile([entry, { comment: '', images: [] }]), async (answer) => {
      answered(answer)
      const read = await readTradeJournal(KEY)
      expectNoPollution()
      expect(typeof read.comment).toBe('string')
      for (const p of read.images) {
        expect(p.id).toMatch(PICTURE)
        expect(MIMES).toContain(p.mime)
        expect(p.src.startsWith('data:' + p.mime + ';base64,')).toBe(true)
      }
    })
  })

  it('a stored picture is shown only from an answer that names it, else the call fails with a code', async () => {
    await checkAsync(hostile([{ id: '000002.png', mime: 'image/png' }]), async (answer) => {
      answered(answer)
      const r = await addTradeImage(KEY, 'iVBORw0KGgo=').then(
        (picture) => ({ picture }),
        (error: unknown) => ({ error }),
      )
      if ('picture' in r) {
        expect(r.picture.id).toMatch(PICTURE)
        expect(MIMES).toContain(r.picture.mime)
      } else {
        expect(r.error).toBeInstanceOf(Error)
        expect([...JOURNAL_ERROR_CODES, 'journal_write_failed']).toContain(journalErrorCode(r.error))
      }
    })
  })

  it('marks are the texts of the answer', async () => {
    await checkAsync(hostile([{ trades: ['d1', 'd2'] }]), async (answer) => {
      answered(answer)
      for (const t of await listTradeJournalMarks(KEY.login, KEY.server)) expect(typeof t).toBe('string')
    })
  })
})
