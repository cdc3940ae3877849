import { act, cleanup, render, screen } from '@testing-library/react'
import { Notice, OutcomeNotice } from './Notice'

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

const shown = () => screen.queryByRole('status')
const at = (ms: number) => act(() => vi.advanceTimersByTime(ms))

describe('Notice', () => {
  it('fades at 2.6 s and goes at 3 s; a new text restarts both', () => {
    const { rerender } = render(<Notice text="Saved" className="kvw-notice" />)
    expect(shown()?.className).toBe('kvd-notice kvw-notice')
    at(2599)
    expect(shown()?.className).not.toContain('is-fading')
    at(1)
    expect(shown()?.className).toContain('is-fading')
    rerender(<Notice text="Saved again" className="kvw-notice" />)
    expect(shown()?.textContent).toBe('Saved again')
    expect(shown()?.className).not.toContain('is-fading')
    at(2999)
    expect(shown()).not.toBeNull()
    at(1)
    expect(shown()).toBeNull()
  })

  it('removes the notice at once for an empty text', () => {
    const { rerender } = render(<Notice text="Copied" />)
    rerender(<Notice text="" />)
    expect(shown()).toBeNull()
  })
})

describe('OutcomeNotice', () => {
  it('times by id and carries the outcome word', () => {
    const { rerender } = render(
      <OutcomeNotice id="a" outcome="filled">
        Bought 0.10 EURUSD
      </OutcomeNotice>,
    )
    expect(shown()?.getAttribute('data-outcome')).toBe('filled')
    at(2000)
    rerender(
      <OutcomeNotice id="b" outcome="rejected">
        Rejected
      </OutcomeNotice>,
    )
    at(2000)
    expect(shown()?.textContent).toBe('Rejected')
    at(1000)
    expect(shown()).toBeNull()
  })
})
