import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { useReducer } from 'react'
import { TabStrip, tabsLeftOf, type DragOutHandlers } from './TabStrip'
import { layOutStrip, TAB_GAP as GAP, TAB_W, tabLeft } from './stripFixture'
import { tabsReducer, type Tab, type TabAction, type TabState } from './tabModel'

let restoreLayout = () => {}
beforeEach(() => {
  restoreLayout = layOutStrip()
})
afterEach(() => {
  cleanup()
  restoreLayout()
})

function state(names: (string | null)[], active = 0): TabState {
  const tabs: Tab[] = names.map((name, i) => ({
    key: i + 1,
    id: 'w-' + (i + 1),
    no: i + 1,
    name,
    page: i === 1 ? 'trading' : 'dashboard',
    symbol: i === 1 ? 'XAUUSD' : null,
  }))
  return { tabs, active, nextNo: names.length + 1, instance: 'w' }
}

function Strip({ initial, dragOut, log }: { initial: TabState; dragOut?: DragOutHandlers; log?: TabAction[] }) {
  const [s, dispatch] = useReducer((st: TabState, a: TabAction) => {
    log?.push(a)
    return tabsReducer(st, a)
  }, initial)
  return <TabStrip id="strip" state={s} dispatch={dispatch} dragOut={dragOut ?? null} />
}

const tabs = () => screen.getAllByRole('tab')
const titles = () => tabs().map((t) => t.querySelector('.kvd-tab-title')!.textContent)
const selected = () => tabs().find((t) => t.getAttribute('aria-selected') === 'true')!
const nextFrame = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => r())))

describe('TabStrip', () => {
  it('shows titles, meta lines, close buttons and the views the tabs control', () => {
    render(<Strip initial={state([null, 'Gold', null], 1)} />)
    expect(titles()).toEqual(['Tab 1', 'Gold', 'Tab 3'])
    expect(tabs().map((t) => t.querySelector('.kvd-tab-meta')!.textContent)).toEqual(['Dashboard', 'XAUUSD', 'Dashboard'])
    expect(tabs().map((t) => t.getAttribute('aria-controls'))).toEqual(['strip-panel-dashboard', 'strip-panel-2', 'strip-panel-dashboard'])
    expect(tabs().map((t) => t.tabIndex)).toEqual([-1, 0, -1])
    expect(screen.getByRole('button', { name: 'Close Gold' })).toBeTruthy()
    expect(screen.getByRole('tablist', { name: 'Open tabs' }).closest('[dir]')!.getAttribute('dir')).toBe('ltr')
  })

  it('offers no close button for the only tab', () => {
    render(<Strip initial={state([null])} />)
    expect(screen.queryByRole('button', { name: /^Close/ })).toBeNull()
  })

  it('selects with the arrow keys, Home and End, stopping at the ends, and moves the focus', async () => {
    render(<Strip initial={state([null, null, null])} />)
    fireEvent.keyDown(tabs()[0]!, { key: 'ArrowLeft' })
    expect(selected().id).toBe('strip-tab-1')
    fireEvent.keyDown(tabs()[0]!, { key: 'ArrowRight' })
    expect(selected().id).toBe('strip-tab-2')
    fireEvent.keyDown(selected(), { key: 'End' })
    fireEvent.keyDown(selected(), { key: 'ArrowRight' })
    expect(selected().id).toBe('strip-tab-3')
    await nextFrame()
    expect(document.activeElement).toBe(selected())
    fireEvent.keyDown(selected(), { key: 'Home' })
    expect(selected().id).toBe('strip-tab-1')
  })

  it('moves a tab one place with Alt and an arrow, keeping the focus on it', async () => {
    const log: TabAction[] = []
    render(<Strip initial={state(['A', 'B', 'C'])} log={log} />)
    fireEvent.keyDown(tabs()[0]!, { key: 'ArrowLeft', altKey: true })
    expect(log).toEqual([])
    fireEvent.keyDown(tabs()[0]!, { key: 'ArrowRight', altKey: true })
    expect(titles()).toEqual(['B', 'A', 'C'])
    await nextFrame()
    expect(document.activeElement?.textContent).toMatch(/^A/)
  })

  it.each([
    ['Enter saves and returns to the tab', (i: HTMLElement) => fireEvent.keyDown(i, { key: 'Enter' }), 'Gold desk', true],
    ['leaving the field saves', (i: HTMLElement) => fireEvent.blur(i), 'Gold desk', false],
    ['Escape cancels', (i: HTMLElement) => fireEvent.keyDown(i, { key: 'Escape' }), 'Tab 1', true],
  ])('renames: %s', async (_name, finish, title, refocus) => {
    const outer: string[] = []
    const listen = (e: KeyboardEvent) => outer.push(e.key)
    document.addEventListener('keydown', listen)
    render(<Strip initial={state([null, null])} />)
    fireEvent.keyDown(tabs()[0]!, { key: 'F2' })
    const input = screen.getByRole('textbox', { name: 'Rename Tab 1' }) as HTMLInputElement
    expect([input.value, input.maxLength, input.getAttribute('spellcheck')]).toEqual(['Tab 1', 32, 'false'])
    fireEvent.change(input, { target: { value: '  Gold   desk ' } })
    finish(input)
    // Only the first way out counts.
    fireEvent.blur(input)
    expect(titles()[0]).toBe(title)
    await nextFrame()
    expect(document.activeElement === tabs()[0]).toBe(refocus)
    // Escape stays with the field.
    expect(outer).not.toContain('Escape')
    document.removeEventListener('keydown', listen)
  })

  it('starts renaming on a double-click and keeps a confirmed default title default', () => {
    const log: TabAction[] = []
    render(<Strip initial={state([null, null])} log={log} />)
    fireEvent.doubleClick(tabs()[1]!)
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Rename Tab 2' }), { key: 'Enter' })
    expect(log).toEqual([{ type: 'select', key: 2 }])
    expect(selected().id).toBe('strip-tab-2')
  })

  it('focuses the tab that takes a closed tab place', async () => {
    render(<Strip initial={state(['A', 'B', 'C'])} />)
    fireEvent.click(screen.getByRole('button', { name: 'Close C' }))
    await nextFrame()
    expect(document.activeElement?.textContent).toMatch(/^B/)
    fireEvent.click(screen.getByRole('button', { name: 'Close A' }))
    await nextFrame()
    expect(document.activeElement?.textContent).toMatch(/^B/)
  })

  describe('dragging', () => {
    const press = (i: number, x: number, y = 18) => fireEvent.pointerDown(tabs()[i]!, { button: 0, clientX: x, clientY: y, pointerId: 1 })
    const move = (x: number, y = 18) => fireEvent.pointerMove(window, { clientX: x, clientY: y, pointerId: 1 })
    const release = (x: number, y = 18) => fireEvent.pointerUp(window, { clientX: x, clientY: y, pointerId: 1 })

    it('reorders by the middles of the other tabs and ignores the click that ends the drag', () => {
      const log: TabAction[] = []
      render(<Strip initial={state(['A', 'B', 'C', 'D'])} log={log} />)
      press(0, 50)
      move(60)
      // The dragged tab's middle passes the middles of B and C, not D.
      release(50 + 2 * (TAB_W + GAP) + 10)
      fireEvent.click(tabs()[0]!)
      expect(titles()).toEqual(['B', 'C', 'A', 'D'])
      expect(log.map((a) => a.type)).toEqual(['move'])
      expect(tabs().every((t) => (t.parentElement as HTMLElement).style.transform === '')).toBe(true)
    })

    it('treats a press that moves less than 4 px as a click', () => {
      const log: TabAction[] = []
      render(<Strip initial={state(['A', 'B'])} log={log} />)
      press(1, 200)
      move(203, 21)
      release(203, 21)
      fireEvent.click(tabs()[1]!)
      expect(log).toEqual([{ type: 'select', key: 2 }])
    })

    it('does not drag the only tab without drag-out', () => {
      const log: TabAction[] = []
      render(<Strip initial={state(['A'])} log={log} />)
      press(0, 50)
      move(300, 200)
      release(300, 200)
      expect(log).toEqual([])
    })

    function handlers() {
      const calls: string[] = []
      const h: DragOutHandlers = {
        onTearOutChange: (tab, grab, outside) => calls.push(`change ${tab.id} ${grab.x},${grab.y} ${outside}`),
        onDropOutside: (tab, _grab, strip) => calls.push(`drop ${tab.id} ${strip.right}x${strip.bottom}`),
        onTearEnd: (tab) => calls.push(`end ${tab.id}`),
      }
      return { h, calls }
    }

    it('tears a tab out 36 px below the strip and reports the drop, then the end', async () => {
      const { h, calls } = handlers()
      const log: TabAction[] = []
      render(<Strip initial={state(['A', 'B', 'C'])} dragOut={h} log={log} />)
      // The grab point: the first tab's left plus the pointer's offset into this tab.
      press(1, tabLeft(1) + 30, 12)
      move(tabLeft(1) + 30, 50)
      await nextFrame()
      expect(calls).toEqual([])
      move(tabLeft(1) + 30, 68)
      await nextFrame()
      expect((tabs()[1]!.parentElement as HTMLElement).style.opacity).toBe('0.35')
      release(tabLeft(1) + 30, 90)
      expect(calls).toEqual(['change w-2 34,12 true', 'drop w-2 1440x32', 'end w-2'])
      expect(log).toEqual([])
    })

    it('reorders instead when released 35 px below the strip, after coming back', async () => {
      const { h, calls } = handlers()
      render(<Strip initial={state(['A', 'B', 'C'])} dragOut={h} />)
      press(0, 50)
      move(50, 100)
      await nextFrame()
      release(50 + TAB_W + 20, 32 + 35)
      expect(titles()).toEqual(['B', 'A', 'C'])
      expect(calls).toEqual(['change w-1 50,18 true', 'change w-1 50,18 false', 'end w-1'])
    })

    it('ends a cancelled drag without a drop or a move', () => {
      const { h, calls } = handlers()
      render(<Strip initial={state(['A', 'B'])} dragOut={h} />)
      press(0, 50)
      move(50, 120)
      fireEvent.pointerCancel(window, { pointerId: 1 })
      expect(titles()).toEqual(['A', 'B'])
      expect(calls).toEqual(['end w-1'])
    })
  })

  it('counts the tabs whose middle lies left of a point', () => {
    render(<Strip initial={state(['A', 'B', 'C'])} />)
    expect([tabsLeftOf('strip', 0), tabsLeftOf('strip', tabLeft(1) + 90), tabsLeftOf('strip', Infinity), tabsLeftOf('none', 5)]).toEqual([
      0, 2, 3, 0,
    ])
  })
})
