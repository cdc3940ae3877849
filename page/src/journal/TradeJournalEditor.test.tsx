import { act, fireEvent, render, screen } from '@testing-library/react'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import type { JournalKey } from './journalClient'
import { TradeJournalEditor } from './TradeJournalEditor'
import { unsavedComments } from './unsavedComments'

const A: JournalKey = { login: 7, server: 'Broker-Demo', trade: 'd100' }
const B: JournalKey = { login: 7, server: 'Broker-Live', trade: 'd100' }

/** A shell whose answers wait until the test gives them. */
function heldShell() {
  const held: { cmd: string; args: Record<string, unknown>; answer: (v: unknown) => void; fail: (e: unknown) => void }[] = []
  const shell = installFakeShell((cmd, args) => new Promise((answer, fail) => held.push({ cmd, args, answer, fail })))
  // Files are read asynchronously before they are sent, so wait a few turns for the call.
  const next = async (cmd: string) => {
    for (let turn = 0; turn < 50; turn++) {
      const i = held.findIndex((h) => h.cmd === cmd)
      if (i >= 0) return held.splice(i, 1)[0]!
      await act(() => new Promise((r) => setTimeout(r, 2)))
    }
    throw new Error('no held ' + cmd + ' among ' + held.map((h) => h.cmd).join(', '))
  }
  const answer = async (cmd: string, value: unknown) => {
    const h = await next(cmd)
    await act(async () => h.answer(value))
    return h
  }
  return { shell, held, next, answer }
}

const entry = (comment: string, ids: string[] = []) => ({ comment, images: ids.map((id) => ({ id, mime: 'image/png', data: 'iVBORw0KGgo=' })) })
const commentBox = () => screen.getByRole('textbox', { name: 'Comment on this trade' })
const type = (html: string) => {
  commentBox().innerHTML = html
  fireEvent.input(commentBox())
}
const choose = (files: File[]) => {
  const input = document.querySelector('input[type="file"]') as HTMLInputElement
  Object.defineProperty(input, 'files', { value: files, configurable: true })
  fireEvent.change(input)
}
const png = (name: string) => new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], name, { type: 'image/png' })

describe('TradeJournalEditor', () => {
  let shell: FakeShell | null = null
  afterEach(() => {
    shell?.uninstall()
    unsavedComments.clear()
  })

  it('drops a read that arrives after another trade was opened', async () => {
    const h = heldShell()
    shell = h.shell
    const view = render(<TradeJournalEditor journalKey={A} onClose={() => {}} />)
    const first = await h.next('read_trade_journal')
    view.rerender(<TradeJournalEditor journalKey={B} onClose={() => {}} />)
    await h.answer('read_trade_journal', entry('live notes'))
    await act(async () => first.answer(entry('demo notes', ['000001.png'])))
    expect(commentBox().textContent).toBe('live notes')
    expect(screen.queryAllByRole('button', { name: /Open picture/ })).toHaveLength(0)
  })

  it('keeps an upload that finishes after the account changed out of the other trade', async () => {
    const h = heldShell()
    shell = h.shell
    const changed = vi.fn()
    const view = render(<TradeJournalEditor journalKey={A} onClose={() => {}} onChanged={changed} />)
    await h.answer('read_trade_journal', entry(''))
    choose([png('a.png')])
    const upload = await h.next('add_trade_image')
    expect(upload.args).toMatchObject(A)
    // Same login and trade id, another server: not the same trade.
    view.rerender(<TradeJournalEditor journalKey={B} onClose={() => {}} onChanged={changed} />)
    await h.answer('read_trade_journal', entry(''))
    await act(async () => upload.answer({ id: '000001.png', mime: 'image/png' }))
    expect(changed).toHaveBeenCalledTimes(1)
    expect(screen.queryAllByRole('button', { name: /Open picture/ })).toHaveLength(0)
    expect(screen.getByText('0 / 4 pictures')).toBeTruthy()
  })

  it('stops a batch at the first refused picture and shows its text', async () => {
    const h = heldShell()
    shell = h.shell
    render(<TradeJournalEditor journalKey={A} onClose={() => {}} />)
    await h.answer('read_trade_journal', entry('', ['000001.png', '000002.png']))
    choose([png('a.png'), png('b.png'), png('c.png')])
    await h.answer('add_trade_image', { id: '000003.png', mime: 'image/png' })
    const refused = await h.next('add_trade_image')
    await act(async () => refused.fail('journal_image_too_large'))
    await act(() => new Promise((r) => setTimeout(r, 30)))
    expect(screen.getByRole('alert').textContent).toBe('This picture is too large (25 MB at most).')
    expect(h.held).toHaveLength(0)
    expect(shell.calls.filter((c) => c.cmd === 'add_trade_image')).toHaveLength(2)
    expect(screen.getAllByRole('button', { name: /Open picture \d of 3/ })).toHaveLength(3)
  })

  it('keeps typed notes of a drawer closed by other means, until Save or Cancel', async () => {
    const h = heldShell()
    shell = h.shell
    const first = render(<TradeJournalEditor journalKey={A} onClose={() => {}} />)
    await h.answer('read_trade_journal', entry('stored'))
    type('stored and more')
    first.unmount()

    const onClose = vi.fn()
    const second = render(<TradeJournalEditor journalKey={A} onClose={onClose} />)
    await h.answer('read_trade_journal', entry('stored'))
    expect(commentBox().textContent).toBe('stored and more')
    // Not for another trade of the same number on another server.
    const other = render(<TradeJournalEditor journalKey={B} onClose={() => {}} />)
    await h.answer('read_trade_journal', entry(''))
    expect(screen.getAllByRole('textbox', { name: 'Comment on this trade' })[1]!.textContent).toBe('')
    other.unmount()

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))
    expect(commentBox().textContent).toBe('stored')
    expect(onClose).toHaveBeenCalledTimes(1)
    second.unmount()
    render(<TradeJournalEditor journalKey={A} onClose={() => {}} />)
    await h.answer('read_trade_journal', entry('stored'))
    expect(commentBox().textContent).toBe('stored')
    expect(shell.calls.some((c) => c.cmd === 'write_trade_comment')).toBe(false)
  })

  it('saves only a changed comment, and stays open with the text when saving fails', async () => {
    const h = heldShell()
    shell = h.shell
    const onClose = vi.fn()
    const changed = vi.fn()
    render(<TradeJournalEditor journalKey={A} onClose={onClose} onChanged={changed} />)
    await h.answer('read_trade_journal', entry('a\nb'))
    expect(commentBox().innerHTML).toBe('a<br>b')
    fireEvent.click(screen.getByRole('button', { name: 'Save' }))
    await act(async () => {})
    expect(onClose).toHaveBeenCalledTimes(1)
    expect(changed).not.toHaveBeenCalled()
    expect(shell.calls.map((c) => c.cmd)).toEqual(['read_trade_journal'])

    type('a<br>b<div><span style="color: rgb(1, 2, 3);">c</span></div>')
    fireEvent.click(screen.getByRole('button', { name: 'Save' }))
    const write = await h.next('write_trade_comment')
    expect(write.args.comment).toBe('<!--kvd-rich-v1-->a<br>b<div><span style="color:rgb(1, 2, 3)">c</span></div>')
    await act(async () => write.fail('connector_failed'))
    expect(screen.getByRole('alert').textContent).toBe('The change could not be saved on this computer.')
    expect(onClose).toHaveBeenCalledTimes(1)
    expect(commentBox().textContent).toBe('abc')
    fireEvent.click(screen.getByRole('button', { name: 'Save' }))
    await h.answer('write_trade_comment', { ok: true })
    expect(onClose).toHaveBeenCalledTimes(2)
    expect(changed).toHaveBeenCalledTimes(1)
  })

  it('still lets the user write after a failed read', async () => {
    const h = heldShell()
    shell = h.shell
    render(<TradeJournalEditor journalKey={A} onClose={() => {}} />)
    const read = await h.next('read_trade_journal')
    expect(commentBox().getAttribute('contenteditable')).toBe('false')
    expect(screen.getByText('Loading your notes…')).toBeTruthy()
    await act(async () => read.fail('journal_read_failed'))
    expect(screen.getByRole('alert').textContent).toBe('Your saved notes for this trade could not be read.')
    expect(commentBox().getAttribute('contenteditable')).toBe('true')
    expect(screen.getByText('Press Ctrl + V to paste a copied picture')).toBeTruthy()
  })
})
