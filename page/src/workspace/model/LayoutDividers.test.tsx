import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { useRef } from 'react'
import { LocaleContext } from '../../i18n/context'
import { makeLocale } from '../../i18n/locale'
import type { LanguageCode } from '../../i18n/languages'
import { LayoutDividers, keyedValue, pointerFraction } from './LayoutDividers'
import { layoutGrid } from './grid'
import { defaultWorkspace, type WorkspaceLayoutState } from './state'

afterEach(cleanup)

const threeV: WorkspaceLayoutState = {
  ...defaultWorkspace('EURUSD'),
  layout: '3v',
  panes: [1, 2, 3].map((n) => ({ id: 'p' + n, symbol: 'EURUSD', tf: '1h' })),
  sizes: [0.333333, 0.333333],
  nextId: 4,
}

/** A container `width` px wide at x 100, scrolled by `scroll` inside a 2000 px scroll width. */
function box(scroll = 0, width = 1000): HTMLElement {
  const el = document.createElement('div')
  el.getBoundingClientRect = () => ({ left: 100, top: 50, width, height: 400, right: 100 + width, bottom: 450, x: 100, y: 50, toJSON: () => ({}) })
  Object.defineProperty(el, 'scrollLeft', { value: scroll })
  Object.defineProperty(el, 'scrollWidth', { value: scroll > 0 ? 2000 : width })
  Object.defineProperty(el, 'scrollTop', { value: 100 })
  Object.defineProperty(el, 'scrollHeight', { value: 800 })
  return el
}

function Harness({ onResize, endKey = 'a', lang = 'en' }: { onResize: (i: number, v: number) => void; endKey?: string; lang?: LanguageCode }) {
  const ref = useRef<HTMLElement | null>(box())
  return (
    <LocaleContext.Provider value={makeLocale(lang)}>
      <LayoutDividers grid={layoutGrid(threeV, false)} container={ref} onResize={onResize} endKey={endKey} />
    </LocaleContext.Provider>
  )
}

const press = (el: Element, fields: Record<string, unknown> = {}) =>
  fireEvent.pointerDown(el, { pointerId: 1, isPrimary: true, button: 0, buttons: 1, clientX: 300, clientY: 0, ...fields })
const move = (x: number, buttons = 1, pointerId = 1) =>
  fireEvent(window, Object.assign(new MouseEvent('pointermove', { clientX: x, clientY: 0, buttons }), { pointerId }))

describe('pointerFraction and keyedValue', () => {
  it('measures against the whole scrollable box and clamps', () => {
    expect(pointerFraction(box(), 'vertical', 600, 0)).toBe(0.5)
    // Scrolled by 500 inside 2000: x 600 is 1000 px into the content.
    expect(pointerFraction(box(500), 'vertical', 600, 0)).toBe(0.5)
    expect(pointerFraction(box(), 'horizontal', 0, 50 + 700)).toBe(0.85)
    expect(pointerFraction(box(), 'vertical', 0, 0)).toBe(0.15)
    expect(pointerFraction(box(0, 0), 'vertical', 10, 10)).toBe(0.5)
  })

  it.each<[string, boolean, 'vertical' | 'horizontal', number | null]>([
    ['ArrowRight', false, 'vertical', 0.52],
    ['ArrowLeft', true, 'vertical', 0.4],
    ['ArrowDown', false, 'horizontal', 0.52],
    ['ArrowUp', false, 'horizontal', 0.48],
    ['ArrowUp', false, 'vertical', null],
    ['Home', false, 'vertical', 0.15],
    ['End', true, 'horizontal', 0.85],
  ])('%s (shift %s) on a %s divider', (key, shift, orientation, expected) => {
    const v = keyedValue(orientation, key, shift, 0.5)
    expect(v === null ? null : Math.round(v * 100) / 100).toBe(expected)
  })
})

describe('LayoutDividers', () => {
  it('renders each divider as a labelled separator in its grid area', () => {
    render(<Harness onResize={() => {}} />)
    const seps = screen.getAllByRole('separator', { name: 'Resize charts' })
    expect(seps.map((s) => [s.getAttribute('aria-valuenow'), s.getAttribute('aria-orientation'), s.style.gridArea, s.tabIndex])).toEqual([
      ['33', 'vertical', '1 / 2 / 2 / 3', 0],
      ['67', 'vertical', '1 / 4 / 2 / 5', 0],
    ])
    expect(seps[0]!.className).toBe('kvw-divider is-vertical')
    expect(seps[0]!.getAttribute('aria-valuemin')).toBe('15')
    cleanup()
    render(<Harness onResize={() => {}} lang="ar" />)
    expect(screen.getAllByRole('separator', { name: 'تغيير حجم الرسوم البيانية' })).toHaveLength(2)
  })

  it('moves by keys', () => {
    const onResize = vi.fn()
    render(<Harness onResize={onResize} />)
    const [, second] = screen.getAllByRole('separator')
    fireEvent.keyDown(second!, { key: 'ArrowLeft', shiftKey: true })
    fireEvent.keyDown(second!, { key: 'Tab' })
    expect(onResize.mock.calls.map(([i, v]) => [i, Math.round(v * 1e6) / 1e6])).toEqual([[1, 0.566666]])
  })

  it('drags with the primary button only, one drag at a time', () => {
    const onResize = vi.fn()
    render(<Harness onResize={onResize} />)
    const [first, second] = screen.getAllByRole('separator')
    press(first!, { button: 2 })
    move(600)
    press(first!, { isPrimary: false })
    move(600)
    expect(onResize).not.toHaveBeenCalled()
    press(first!)
    expect(first!.className).toContain('is-dragging')
    press(second!)
    move(600)
    move(700, 1, 2)
    expect(onResize.mock.calls).toEqual([[0, 0.5]])
    fireEvent(window, Object.assign(new MouseEvent('pointerup'), { pointerId: 1 }))
    move(800)
    expect(onResize).toHaveBeenCalledTimes(1)
    expect(first!.className).not.toContain('is-dragging')
  })

  it.each<[string, (el: Element, rerender: (key: string) => void) => void]>([
    ['pointer cancel', () => fireEvent(window, Object.assign(new MouseEvent('pointercancel'), { pointerId: 1 }))],
    ['window blur', () => fireEvent(window, new FocusEvent('blur'))],
    ['lost capture', (el) => fireEvent(el, new Event('lostpointercapture'))],
    ['a move without the button', () => move(500, 0)],
    ['a new layout, maximized pane or visibility', (_, rerender) => rerender('b')],
    [
      'the page going hidden',
      () => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true })
        fireEvent(document, new Event('visibilitychange'))
        Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true })
      },
    ],
  ])('ends a drag on %s', (_, end) => {
    const onResize = vi.fn()
    const { rerender } = render(<Harness onResize={onResize} />)
    const [first] = screen.getAllByRole('separator')
    press(first!)
    act(() => end(first!, (key) => rerender(<Harness onResize={onResize} endKey={key} />)))
    move(600)
    expect(onResize).not.toHaveBeenCalled()
    // The next drag may start.
    press(screen.getAllByRole('separator')[0]!)
    move(600)
    expect(onResize).toHaveBeenCalledTimes(1)
    fireEvent(window, Object.assign(new MouseEvent('pointerup'), { pointerId: 1 }))
  })

  it('ends a drag when the divider leaves the document', () => {
    const onResize = vi.fn()
    const { unmount } = render(<Harness onResize={onResize} />)
    press(screen.getAllByRole('separator')[0]!)
    unmount()
    move(600)
    render(<Harness onResize={onResize} />)
    press(screen.getAllByRole('separator')[0]!)
    move(600)
    expect(onResize).toHaveBeenCalledTimes(1)
    fireEvent(window, Object.assign(new MouseEvent('pointerup'), { pointerId: 1 }))
  })
})
