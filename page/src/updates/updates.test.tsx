import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { UpdateNotice } from './UpdateNotice'
import { CHECK_EVERY_MS, FIRST_CHECK_MS, UPDATE_ERROR_CODES, checkForUpdate } from './updates'
import { useUpdates, type UpdateState } from './useUpdates'

let fake: FakeShell | null = null
afterEach(() => {
  cleanup()
  fake?.uninstall()
  fake = null
  vi.useRealTimers()
})

/** A host answer: a value, a refusal, or one that waits until the test settles it. */
type Answer = { value: unknown } | { error: unknown } | { held: Promise<unknown> }
const ok = (value: unknown): Answer => ({ value })
const no = (error: unknown): Answer => ({ error })

function held(): { answer: Answer; resolve(v: unknown): void; reject(e: unknown): void } {
  let resolve!: (v: unknown) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<unknown>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { answer: { held: promise }, resolve, reject }
}

/** A host whose answers per command come from queues; the last answer of a queue repeats. */
function host(answers: Record<string, Answer[]>, label = 'main'): FakeShell {
  fake = installFakeShell((cmd) => {
    const queue = answers[cmd]
    if (!queue || queue.length === 0) return null
    const a = queue.length > 1 ? queue.shift()! : queue[0]!
    if ('held' in a) return a.held
    if ('error' in a) return Promise.reject(a.error)
    return a.value
  }, label)
  return fake
}
const sent = (cmd: string) => fake!.calls.filter((c) => c.cmd === cmd).map((c) => c.args)
const shown = (u: UpdateState) => ({ status: u.status, version: u.version, code: u.code, notice: u.notice })

/** Runs the fake clock forward, letting every answer that is due arrive. */
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms).then(() => undefined))
const settle = () => advance(0)

describe('checkForUpdate', () => {
  it('is "disabled" outside the host', async () => {
    expect(await checkForUpdate()).toEqual({ status: 'disabled' })
  })

  it.each<[string, Answer, object]>([
    ['"1.2.3"', ok('1.2.3'), { status: 'ready', version: '1.2.3' }],
    ['"0.1.10"', ok('0.1.10'), { status: 'ready', version: '0.1.10' }],
    ['"current"', ok('current'), { status: 'current' }],
    ['"1.2"', ok('1.2'), { status: 'failed' }],
    ['"1.2.3a"', ok('1.2.3a'), { status: 'failed' }],
    ['"1.2.3" with a line break', ok('1.2.3\n'), { status: 'failed' }],
    ['null', ok(null), { status: 'failed' }],
    ...UPDATE_ERROR_CODES.map((c): [string, Answer, object] => ['refusal ' + c, no(c), { status: 'failed', code: c }]),
    ['refusal "disabled"', no('disabled'), { status: 'disabled' }],
    ['refusal "failed"', no('failed'), { status: 'failed' }],
    ['refusal "invalid"', no('invalid'), { status: 'failed' }],
    ['an unknown refusal', no('feed_other'), { status: 'failed' }],
    ["the shell's own error", no(new Error('unknown command')), { status: 'failed' }],
  ])('maps %s', async (_name, answer, result) => {
    host({ download_update: [answer] })
    expect(await checkForUpdate()).toEqual(result)
    expect(sent('download_update')).toEqual([{}])
  })
})

describe('useUpdates', () => {
  beforeEach(() => {
    vi.useFakeTimers()
  })

  it('checks 15 s after start and every 6 h from the start, not from the first check', async () => {
    host({ download_update: [ok('current')] })
    const { result } = renderHook(() => useUpdates(true))
    await advance(FIRST_CHECK_MS - 1)
    expect(sent('download_update')).toHaveLength(0)
    await advance(1)
    expect(sent('download_update')).toHaveLength(1)
    expect(result.current.status).toBe('current')
    await advance(CHECK_EVERY_MS - FIRST_CHECK_MS - 1)
    expect(sent('download_update')).toHaveLength(1)
    await advance(1)
    expect(sent('download_update')).toHaveLength(2)
    await advance(CHECK_EVERY_MS)
    expect(sent('download_update')).toHaveLength(3)
  })

  it('runs no timer while disabled or outside the host, and still checks on request', async () => {
    host({ download_update: [ok('current')] })
    const { result, rerender } = renderHook(({ on }) => useUpdates(on), { initialProps: { on: true } })
    await advance(10_000)
    rerender({ on: false })
    await advance(2 * CHECK_EVERY_MS)
    expect(sent('download_update')).toHaveLength(0)
    await act(() => result.current.check())
    expect(result.current.status).toBe('current')
    // Enabled again: a fresh schedule, first check 15 s from now.
    rerender({ on: true })
    await advance(FIRST_CHECK_MS - 1)
    expect(sent('download_update')).toHaveLength(1)
    await advance(1)
    expect(sent('download_update')).toHaveLength(2)

    fake!.uninstall()
    fake = null
    const outside = renderHook(() => useUpdates(true))
    await advance(CHECK_EVERY_MS)
    expect(outside.result.current.status).toBe('idle')
    await act(() => outside.result.current.check())
    expect(outside.result.current.status).toBe('disabled')
  })

  it('shows "checking" while a check runs and ignores a second check meanwhile', async () => {
    const answer = held()
    host({ download_update: [answer.answer] })
    const { result } = renderHook(() => useUpdates(false))
    let first!: Promise<void>
    act(() => {
      first = result.current.check()
    })
    expect(result.current.status).toBe('checking')
    await act(() => result.current.check())
    expect(sent('download_update')).toHaveLength(1)
    answer.resolve('current')
    await act(() => first)
    expect(result.current.status).toBe('current')
  })

  it('claims the notice for a ready version only, and shows no new card after "Later"', async () => {
    host({ download_update: [ok('current'), ok('1.2.3')], claim_update_notice: [ok(true), ok(false)] })
    const { result } = renderHook(() => useUpdates(true))
    await advance(FIRST_CHECK_MS)
    expect(sent('claim_update_notice')).toEqual([])
    await act(() => result.current.check())
    expect(shown(result.current)).toEqual({ status: 'ready', version: '1.2.3', code: undefined, notice: true })
    expect(sent('claim_update_notice')).toEqual([{ version: '1.2.3' }])

    // While the card shows, neither the timer nor the Settings button checks.
    await advance(CHECK_EVERY_MS)
    await act(() => result.current.check())
    expect(sent('download_update')).toHaveLength(2)

    act(() => result.current.dismiss())
    await act(() => result.current.check())
    expect(sent('download_update')).toHaveLength(3)
    expect(shown(result.current)).toEqual({ status: 'ready', version: '1.2.3', code: undefined, notice: false })
  })

  it('counts a refused claim as not granted', async () => {
    host({ download_update: [ok('1.2.3')], claim_update_notice: [no('busy')] })
    const { result } = renderHook(() => useUpdates(false))
    await act(() => result.current.check())
    expect(shown(result.current)).toEqual({ status: 'ready', version: '1.2.3', code: undefined, notice: false })
  })

  it('installs the ready version one request at a time and hides the card once setup starts', async () => {
    const first = held()
    host({ download_update: [ok('1.2.3')], claim_update_notice: [ok(true)], install_update: [first.answer, ok(null)] })
    const { result } = renderHook(() => useUpdates(false))
    await act(() => result.current.check())

    let installing!: Promise<void>
    act(() => {
      installing = result.current.install()
    })
    expect([result.current.installing, result.current.installFailed]).toEqual([true, false])
    // One request at a time: neither a second install nor a check goes out meanwhile.
    await act(() => result.current.install())
    act(() => result.current.dismiss())
    await act(() => result.current.check())
    expect([sent('install_update'), sent('download_update')]).toEqual([[{ version: '1.2.3' }], [{}]])
    first.reject('invalid')
    await act(() => installing)
    expect([result.current.installing, result.current.installFailed, result.current.status]).toEqual([false, true, 'ready'])

    await act(() => result.current.install())
    expect(sent('install_update')).toHaveLength(2)
    expect([result.current.installing, result.current.installFailed, result.current.notice]).toEqual([false, false, false])
  })

  it('keeps the card with the failure line when an install is refused; the next check clears it', async () => {
    host({ download_update: [ok('1.2.3')], claim_update_notice: [ok(true)], install_update: [no('failed')] })
    const { result } = renderHook(() => useUpdates(false))
    await act(() => result.current.check())
    await act(() => result.current.install())
    expect([result.current.notice, result.current.installFailed]).toEqual([true, true])
    // A new check clears the failure line.
    act(() => result.current.dismiss())
    await act(() => result.current.check())
    expect(result.current.installFailed).toBe(false)
  })

  it('reveals the ready installer; a refused reveal hides the card and fails without a code', async () => {
    host({ download_update: [ok('1.2.3')], claim_update_notice: [ok(true)], show_update: [ok(null), no('invalid')] })
    const { result } = renderHook(() => useUpdates(false))
    await act(() => result.current.reveal())
    await act(() => result.current.install())
    expect([sent('show_update'), sent('install_update')]).toEqual([[], []])

    await act(() => result.current.check())
    await act(() => result.current.reveal())
    expect(shown(result.current)).toEqual({ status: 'ready', version: '1.2.3', code: undefined, notice: true })
    await act(() => result.current.reveal())
    expect(sent('show_update')).toHaveLength(2)
    expect(shown(result.current)).toEqual({ status: 'failed', version: undefined, code: undefined, notice: false })
    await act(() => result.current.install())
    expect(sent('install_update')).toEqual([])
  })

  it('sets nothing and claims nothing once unmounted', async () => {
    const answer = held()
    host({ download_update: [answer.answer], claim_update_notice: [ok(true)] })
    const errors = vi.spyOn(console, 'error')
    const { result, unmount } = renderHook(() => useUpdates(true))
    await advance(FIRST_CHECK_MS)
    unmount()
    answer.resolve('1.2.3')
    await settle()
    await advance(CHECK_EVERY_MS)
    expect([sent('download_update').length, sent('claim_update_notice').length]).toEqual([1, 0])
    expect(result.current.status).toBe('checking')
    expect(errors).not.toHaveBeenCalled()
    errors.mockRestore()
  })
})

describe('UpdateNotice', () => {
  const state = (over: Partial<UpdateState>): UpdateState => ({
    status: 'ready',
    version: '1.2.3',
    notice: true,
    installing: false,
    installFailed: false,
    check: vi.fn(),
    install: vi.fn(),
    reveal: vi.fn(),
    dismiss: vi.fn(),
    ...over,
  })
  const card = (lang: string, u: UpdateState) =>
    render(
      <LocaleContext.Provider value={makeLocale(lang as 'en')}>
        <UpdateNotice updates={u} />
      </LocaleContext.Provider>,
    )

  it.each<[string, Partial<UpdateState>]>([
    ['no notice', { notice: false }],
    ['a status other than ready', { status: 'failed', version: undefined }],
    ['no version', { version: undefined }],
  ])('shows nothing with %s', (_name, over) => {
    const { container } = card('en', state(over))
    expect(container.innerHTML).toBe('')
  })

  it('names the version in a card labelled by its title, and answers Later and Update', () => {
    const u = state({})
    card('en', u)
    const region = screen.getByRole('region', { name: 'Ready to install · Kestrelvane 1.2.3' })
    expect(region.className).toBe('kvd-update-notice')
    expect(region.querySelector('[dir="ltr"]')?.textContent).toBe('Kestrelvane 1.2.3')
    expect(screen.getByRole('status').textContent).toContain(
      'Save your work first. Setup will ask you to close Kestrelvane before it updates your existing installation.',
    )
    expect(screen.queryByRole('alert')).toBeNull()
    fireEvent.click(screen.getByRole('button', { name: 'Later' }))
    fireEvent.click(screen.getByRole('button', { name: 'Update' }))
    expect([u.dismiss, u.install].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length)).toEqual([1, 1])
  })

  it('says when setup could not start and locks both buttons while installing', () => {
    card('ar', state({ installFailed: true, installing: true }))
    expect(screen.getByRole('alert').textContent).toBe('تعذر تشغيل برنامج الإعداد. تحقق من التحديثات مرة أخرى في الإعدادات.')
    const buttons = screen.getAllByRole('button') as HTMLButtonElement[]
    expect(buttons.map((b) => [b.textContent, b.disabled])).toEqual([
      ['لاحقًا', true],
      ['تحديث', true],
    ])
  })
})
