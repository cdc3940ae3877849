import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import {
  addTradeImage,
  journalErrorCode,
  listTradeJournalMarks,
  pickImageFiles,
  readFileAsBase64,
  readTradeJournal,
  removeTradeImage,
  writeTradeComment,
} from './journalClient'

const KEY = { login: 5120341, server: 'KestrelMarkets-Demo', trade: 'd9001' }
const extra = { ...KEY, account: 'not sent' }

describe('journal client', () => {
  let shell: FakeShell | null = null
  afterEach(() => shell?.uninstall())

  it('sends nothing outside the desktop shell', async () => {
    const calls = [
      readTradeJournal(KEY),
      listTradeJournalMarks(KEY.login, KEY.server),
      writeTradeComment(KEY, 'x'),
      addTradeImage(KEY, 'Qk0='),
      removeTradeImage(KEY, '000001.png'),
    ]
    for (const c of calls) await expect(c).rejects.toThrow('journal_unavailable')
  })

  it('sends the key, the argument of each command and nothing else', async () => {
    shell = installFakeShell((cmd) => (cmd === 'add_trade_image' ? { id: '000003.bmp', mime: 'image/bmp' } : { ok: true }))
    await writeTradeComment(extra, 'note')
    await removeTradeImage(extra, '000002.png')
    await expect(addTradeImage(extra, 'Qk0=')).resolves.toEqual({ id: '000003.bmp', mime: 'image/bmp', src: 'data:image/bmp;base64,Qk0=' })
    expect(shell.calls).toEqual([
      { cmd: 'write_trade_comment', args: { ...KEY, comment: 'note' } },
      { cmd: 'remove_trade_image', args: { ...KEY, id: '000002.png' } },
      { cmd: 'add_trade_image', args: { ...KEY, data: 'Qk0=' } },
    ])
  })

  it.each([
    ['a whole answer', { comment: 'c', images: [{ id: '000001.png', mime: 'image/png', data: 'AA==' }] }, 'c', ['000001.png']],
    ['unusable pictures are left out', { comment: 'c', images: [null, { id: '000002.png', mime: 'image/png' }, { id: 3, mime: 'x', data: 'y' }, { id: '000004.gif', mime: 'image/gif', data: 'R0' }] }, 'c', ['000004.gif']],
    // Found by the answer property runs: a picture without a name or with another type was shown.
    ['a picture without a picture name or with another type is left out', { comment: 'c', images: [{ id: '', mime: 'image/png', data: 'AA==' }, { id: '000005.png', mime: 'text/html', data: 'AA==' }] }, 'c', []],
    ['a comment that is not a text', { comment: 5, images: 'none' }, '', []],
    ['no object at all', null, '', []],
  ])('readTradeJournal: %s', async (_, answer, comment, ids) => {
    shell = installFakeShell(() => answer)
    const entry = await readTradeJournal(KEY)
    expect(entry.comment).toBe(comment)
    expect(entry.images.map((p) => p.id)).toEqual(ids)
    if (ids.length) expect(entry.images[0]!.src).toMatch(/^data:image\/\w+;base64,/)
  })

  it.each([
    [{ trades: ['d1', 7, 'd2', null] }, ['d1', 'd2']],
    [{ trades: 'd1' }, []],
    ['nothing', []],
  ])('listTradeJournalMarks keeps the texts of %j', async (answer, marks) => {
    shell = installFakeShell(() => answer)
    expect([...(await listTradeJournalMarks(KEY.login, KEY.server))]).toEqual(marks)
    expect(shell.calls[0]!.args).toEqual({ login: KEY.login, server: KEY.server })
  })

  it.each([[null], [Number.NaN], [{ id: 5, mime: 'image/png' }], [{ id: '000002.png' }]])('a stored picture answered as %j fails as a write', async (answer) => {
    // Found by the answer property runs: such an answer showed a picture named undefined or 5.
    shell = installFakeShell(() => answer)
    const failure = await addTradeImage(KEY, 'Qk0=').catch((e: unknown) => e)
    expect(journalErrorCode(failure)).toBe('journal_write_failed')
  })

  it('passes a rejection on for the caller to map', async () => {
    shell = installFakeShell(() => Promise.reject('journal_image_limit'))
    const failure = await addTradeImage(KEY, 'Qk0=').catch((e: unknown) => e)
    expect(journalErrorCode(failure)).toBe('journal_image_limit')
  })
})

describe('picture files', () => {
  it('reads a file as its base64 text', async () => {
    await expect(readFileAsBase64(new Blob([new Uint8Array([0x42, 0x4d])], { type: 'image/bmp' }))).resolves.toBe('Qk0=')
    await expect(readFileAsBase64(new Blob([]))).resolves.toBe('')
  })

  it('rejects a file that cannot be read', async () => {
    await expect(readFileAsBase64({} as Blob)).rejects.toThrow('journal_image_invalid')
  })

  it.each([
    [4, ['a.png', 'c.jpg', 'd.webp']],
    [2, ['a.png', 'c.jpg']],
    [0, []],
    [-1, []],
  ])('keeps the pictures in order, at most %i', (room, names) => {
    const files = [
      { name: 'a.png', type: 'image/png' },
      { name: 'b.txt', type: 'text/plain' },
      { name: 'c.jpg', type: 'image/jpeg' },
      { name: 'x', type: '' },
      { name: 'd.webp', type: 'image/webp' },
    ]
    expect(pickImageFiles(files, room).map((f) => f.name)).toEqual(names)
  })
})

describe('journalErrorCode', () => {
  it.each([
    ['journal_image_limit', 'journal_image_limit'],
    [new Error('journal_unavailable'), 'journal_unavailable'],
    [{ message: 'journal_dir_unavailable' }, 'journal_dir_unavailable'],
    ['journal_comment_too_large', 'journal_comment_too_large'],
    ['connector_failed', 'journal_write_failed'],
    ['invalid args: missing field `trade`', 'journal_write_failed'],
    [new Error(), 'journal_write_failed'],
    [{ code: 'journal_read_failed' }, 'journal_write_failed'],
    [undefined, 'journal_write_failed'],
    ['JOURNAL_IMAGE_LIMIT', 'journal_write_failed'],
  ])('%j → %s', (error, code) => {
    expect(journalErrorCode(error)).toBe(code)
  })
})
