import { act, cleanup, render, screen } from '@testing-library/react'
import { useState } from 'react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { HoldHintLayer, hintOffset } from './HoldHint'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

describe('hint placement', () => {
  it.each([
    ['beside the pointer', 100, 800, 200, 112],
    ['before it when it would cross the far edge', 700, 800, 200, 488],
    ['kept 8 px inside when neither fits', 30, 150, 200, 8],
    ['kept 8 px inside at the near edge', 5, 800, 200, 17],
  ])('%s', (_, pointer, size, hint, at) => {
    expect(hintOffset(pointer, size, hint)).toBe(at)
  })
})

function Workspace() {
  const [root, setRoot] = useState<HTMLDivElement | null>(null)
  return (
    <div ref={setRoot}>
      <button data-hold-hint="open">Buy</button>
      <button data-hold-hint="delete">Bin</button>
      <button data-hold-hint="close" disabled>
        Off
      </button>
      <span>Elsewhere</span>
      <HoldHintLayer root={root} enabled />
    </div>
  )
}

const pointer = (type: string, target: Element, x = 10, y = 10, id = 1) =>
  act(() => {
    target.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, isPrimary: true, pointerId: id, clientX: x, clientY: y }))
  })

function tap(target: Element, heldMs = 100, moveX = 0) {
  pointer('pointerdown', target)
  act(() => vi.advanceTimersByTime(heldMs))
  pointer('pointerup', target, 10 + moveX)
}

describe('hold hint watcher', () => {
  it('shows the hint after the second short tap on one button, for 3 s', () => {
    vi.useFakeTimers()
    render(<Workspace />)
    const buy = screen.getByText('Buy')
    tap(buy)
    expect(screen.queryByRole('status')).toBeNull()
    tap(buy)
    expect(screen.getByRole('status').textContent).toBe('Hold the button to open a trade')
    tap(buy)
    expect(screen.getByRole('status')).toBeTruthy()
    act(() => vi.advanceTimersByTime(2999))
    expect(screen.queryByRole('status')).toBeTruthy()
    act(() => vi.advanceTimersByTime(1))
    expect(screen.queryByRole('status')).toBeNull()
  })

  it.each([
    ['a tap that moved 9 px', (b: Element) => tap(b, 100, 9)],
    ['a press held for the hold time', (b: Element) => tap(b, 2000)],
    ['a key press between taps', () => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' })))],
    ['a press on another hold button', () => tap(screen.getByText('Bin'))],
    ['a release outside the button', (b: Element) => {
      pointer('pointerdown', b)
      pointer('pointerup', screen.getByText('Elsewhere'))
    }],
  ])('starts over after %s', (_, between) => {
    vi.useFakeTimers()
    render(<Workspace />)
    const buy = screen.getByText('Buy')
    tap(buy)
    between(buy)
    tap(buy)
    expect(screen.queryByRole('status')).toBeNull()
    tap(buy)
    expect(screen.getByRole('status')).toBeTruthy()
  })

  it('counts a delete control held under 1 s as a tap, and ignores disabled buttons', () => {
    vi.useFakeTimers()
    render(<Workspace />)
    const bin = screen.getByText('Bin')
    tap(bin, 900)
    tap(bin, 900)
    expect(screen.getByRole('status').textContent).toBe('Hold the button to delete')
    const off = screen.getByText('Off')
    tap(off)
    tap(off)
    expect(screen.getByRole('status').textContent).toBe('Hold the button to delete')
  })
})
