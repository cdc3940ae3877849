import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { useRef, useState } from 'react'
import { LocaleContext } from '../../i18n/context'
import { makeLocale } from '../../i18n/locale'
import {
  Box,
  DrawerCloseButton,
  Kpi,
  PreviewContext,
  PreviewSwitcher,
  RangeField,
  Select,
  SnapshotLine,
  SwatchPicker,
  SwitchRow,
  SegmentedControl,
  arrowStep,
  isPreviewMode,
  toneOf,
  useActiveIndicator,
  useDrawerDismiss,
  type SegmentedOption,
} from '.'

afterEach(cleanup)

function Segmented({ options, initial }: { options: SegmentedOption<string>[]; initial: string }) {
  const [value, setValue] = useState(initial)
  return <SegmentedControl value={value} options={options} onChange={setValue} label="Range" />
}

const radios = () => screen.getAllByRole('radio')
const checked = () => radios().find((r) => r.getAttribute('aria-checked') === 'true')?.textContent

describe('SegmentedControl', () => {
  const options = [
    { value: 'a', label: 'A' },
    { value: 'b', label: 'B', disabled: true },
    { value: 'c', label: 'C', badge: 'Soon' },
    { value: 'd', label: 'D' },
  ]

  it('moves with the arrow keys, skipping disabled options and wrapping around', () => {
    render(<Segmented options={options} initial="a" />)
    fireEvent.keyDown(radios()[0]!, { key: 'ArrowRight' })
    expect(checked()).toBe('CSoon')
    expect(document.activeElement).toBe(radios()[2])
    fireEvent.keyDown(radios()[2]!, { key: 'ArrowDown' })
    expect(checked()).toBe('D')
    fireEvent.keyDown(radios()[3]!, { key: 'ArrowRight' })
    expect(checked()).toBe('A')
    fireEvent.keyDown(radios()[0]!, { key: 'ArrowUp' })
    expect(checked()).toBe('D')
    fireEvent.keyDown(radios()[3]!, { key: 'Enter' })
    expect(checked()).toBe('D')
  })

  it('keeps only the checked option in the tab order and titles a badged option', () => {
    render(<Segmented options={options} initial="c" />)
    expect(radios().map((r) => r.tabIndex)).toEqual([-1, -1, 0, -1])
    expect(radios()[2]!.title).toBe('C · Soon')
    expect(screen.getByRole('radiogroup', { name: 'Range' })).toBeTruthy()
    fireEvent.click(radios()[0]!)
    expect(checked()).toBe('A')
    fireEvent.click(radios()[1]!)
    expect(checked()).toBe('A')
  })

  it('keeps its value when every other option is disabled', () => {
    const onChange = vi.fn()
    render(
      <SegmentedControl
        value="a"
        onChange={onChange}
        label="Only"
        options={[
          { value: 'a', label: 'A' },
          { value: 'b', label: 'B', disabled: true },
          { value: 'c', label: 'C', disabled: true },
        ]}
      />,
    )
    fireEvent.keyDown(radios()[0]!, { key: 'ArrowRight' })
    fireEvent.keyDown(radios()[0]!, { key: 'ArrowLeft' })
    expect(onChange).not.toHaveBeenCalled()
    expect(document.activeElement).toBe(radios()[0])
  })
})

describe('useActiveIndicator', () => {
  function List({ active }: { active: number }) {
    const ref = useRef<HTMLUListElement>(null)
    useActiveIndicator(ref, [active])
    return (
      <ul ref={ref} data-testid="list">
        {[0, 1].map((i) => (
          <li key={i} data-active={i === active ? 'true' : undefined}>
            {i}
          </li>
        ))}
      </ul>
    )
  }

  it('marks the list ready one frame after the first measurement and hides the indicator without an active child', () => {
    const frames: FrameRequestCallback[] = []
    const raf = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((cb) => frames.push(cb))
    try {
      const { rerender } = render(<List active={0} />)
      const list = screen.getByTestId('list')
      expect(list.style.getPropertyValue('--ind-o')).toBe('1')
      expect(list.style.getPropertyValue('--ind-w')).toBe('0px')
      expect(list.dataset.ready).toBeUndefined()
      act(() => frames.shift()!(0))
      expect(list.dataset.ready).toBe('true')
      rerender(<List active={5} />)
      expect(list.style.getPropertyValue('--ind-o')).toBe('0')
      expect(frames).toHaveLength(0)
    } finally {
      raf.mockRestore()
    }
  })
})

describe('drawer dismissal', () => {
  function Drawer({ onClose }: { onClose: () => void }) {
    const ref = useRef<HTMLDivElement>(null)
    useDrawerDismiss(ref, onClose, true)
    return (
      <div>
        <button data-drawer-trigger="">
          <span>open</span>
        </button>
        <p>elsewhere</p>
        <div ref={ref}>
          <input
            aria-label="inner"
            onKeyDown={(e) => {
              if (e.key === 'Escape') e.preventDefault()
            }}
          />
          <DrawerCloseButton label="Close trade details" onClose={onClose} />
        </div>
      </div>
    )
  }

  it('closes on a press outside, not on the trigger, not inside and not with another button', () => {
    const onClose = vi.fn()
    render(<Drawer onClose={onClose} />)
    fireEvent.pointerDown(screen.getByText('open'), { button: 0 })
    fireEvent.pointerDown(screen.getByLabelText('inner'), { button: 0 })
    fireEvent.pointerDown(screen.getByText('elsewhere'), { button: 2 })
    expect(onClose).not.toHaveBeenCalled()
    fireEvent.pointerDown(screen.getByText('elsewhere'), { button: 0 })
    expect(onClose).toHaveBeenCalledTimes(1)
  })

  it('closes on Escape unless an inner control already handled it', () => {
    const onClose = vi.fn()
    render(<Drawer onClose={onClose} />)
    fireEvent.keyDown(screen.getByLabelText('inner'), { key: 'Escape' })
    expect(onClose).not.toHaveBeenCalled()
    fireEvent.keyDown(document.body, { key: 'Escape' })
    expect(onClose).toHaveBeenCalledTimes(1)
    const close = screen.getByRole('button', { name: 'Close trade details' })
    expect(close.title).toBe('Close trade details')
  })
})

describe('preview mode', () => {
  it.each([
    ['?preview', true],
    ['?preview=', true],
    ['?preview=1', true],
    ['?preview=yes', true],
    ['?preview=0', false],
    ['?preview=off', false],
    ['?preview=false', false],
    ['?tab=x', false],
    ['', false],
  ])('%j → %s', (search, on) => {
    expect(isPreviewMode(search)).toBe(on)
  })

  it('shows the switcher only in preview mode', () => {
    const props = { value: 'a', options: [{ value: 'a', label: 'Sample' }], onChange: () => {} }
    const { rerender } = render(<PreviewSwitcher {...props} />)
    expect(screen.queryByText('Prototype preview')).toBeNull()
    rerender(
      <PreviewContext.Provider value={true}>
        <PreviewSwitcher {...props} />
      </PreviewContext.Provider>,
    )
    expect(screen.getByRole('radiogroup', { name: 'Prototype preview' })).toBeTruthy()
  })
})

describe('fields and figures', () => {
  it('reports only values among the select options', () => {
    const onChange = vi.fn()
    render(<Select value="a" onChange={onChange} options={[{ value: 'a', label: 'A' }, { value: 'b', label: 'B' }]} />)
    const select = screen.getByRole('combobox') as HTMLSelectElement
    fireEvent.change(select, { target: { value: 'b' } })
    expect(onChange).toHaveBeenLastCalledWith('b')
    const rogue = document.createElement('option')
    rogue.value = 'z'
    select.appendChild(rogue)
    fireEvent.change(select, { target: { value: 'z' } })
    expect(onChange).toHaveBeenCalledTimes(1)
  })

  it('reads a range with its unit and reports numbers', () => {
    const onChange = vi.fn()
    render(<RangeField value={60} min={0} max={100} unit="%" onChange={onChange} />)
    const input = screen.getByRole('slider')
    expect(input.getAttribute('aria-valuetext')).toBe('60%')
    expect(screen.getByText('60%').tagName).toBe('OUTPUT')
    fireEvent.change(input, { target: { value: '45' } })
    expect(onChange).toHaveBeenCalledWith(45)
  })

  it('reports the inverse from a switch', () => {
    const onChange = vi.fn()
    render(<SwitchRow label="Reduce motion" description="Turns off animation." checked={false} onChange={onChange} />)
    fireEvent.click(screen.getByRole('switch', { name: 'Reduce motion' }))
    expect(onChange).toHaveBeenCalledWith(true)
  })

  it('moves swatches with wrap-around and focuses the new one', () => {
    const onChange = vi.fn()
    render(
      <>
        <span id="acc">Accent colour</span>
        <SwatchPicker
          value="a"
          labelledBy="acc"
          onChange={onChange}
          options={[
            { id: 'a', hex: '#a970ff', label: 'Violet' },
            { id: 'b', hex: '#6f8cff', label: 'Blue' },
          ]}
        />
      </>,
    )
    fireEvent.keyDown(screen.getByRole('radio', { name: 'Violet' }), { key: 'ArrowLeft' })
    expect(onChange).toHaveBeenCalledWith('b')
    expect(document.activeElement).toBe(screen.getByRole('radio', { name: 'Blue' }))
  })

  it('shows loading and unreadable figures without a number', () => {
    const { rerender } = render(<Kpi label="Equity" value="$1.00" status="loading" tone="up" />)
    expect(screen.queryByText('$1.00')).toBeNull()
    expect(screen.getByText('Loading')).toBeTruthy()
    expect(screen.getByText('Reading…')).toBeTruthy()
    rerender(<Kpi label="Equity" value="$1.00" status="unavailable" />)
    expect(screen.getByText('Unavailable')).toBeTruthy()
    expect(screen.getByText("Couldn't be read")).toBeTruthy()
    rerender(<Kpi label="Equity" value="$1.00" sub="+1%" tone="up" subTone="down" />)
    expect(screen.getByText('$1.00').className).toContain('kvd-t-up')
    expect(screen.getByText('+1%').className).toContain('kvd-t-down')
  })

  it('labels a box by its title and reads its count in the language', () => {
    render(
      <LocaleContext.Provider value={makeLocale('ru')}>
        <Box title="Позиции" count={1234}>
          x
        </Box>
      </LocaleContext.Provider>,
    )
    expect(screen.getByRole('region', { name: 'Позиции' }).textContent).toContain('Количество: 1\u00a0234')
  })

  it('tells the snapshot time, the loading text or the failure', () => {
    const at = Date.UTC(2026, 9, 20, 16, 58, 12)
    const { rerender } = render(<SnapshotLine status="ready" at={at} loadingText="Reading journal…" />)
    const line = screen.getByRole('status')
    expect(line.textContent).toMatch(/^Snapshot .*2026.* · this computer's time · sample data, not live$/)
    expect(line.querySelector('time')!.getAttribute('datetime')).toBe('2026-10-20T16:58:12.000Z')
    rerender(<SnapshotLine status="loading" at={at} loadingText="Reading journal…" />)
    expect(line.textContent).toBe('Reading journal…')
    rerender(<SnapshotLine status="failed" at={at} loadingText="Reading journal…" />)
    expect(line.textContent).toBe('No snapshot · the last read failed (simulated)')
  })
})

describe('rules', () => {
  it('tones numbers and steps arrow keys', () => {
    expect([toneOf(2), toneOf(-0.01), toneOf(0), toneOf(Number.NaN)]).toEqual(['up', 'down', 'neutral', 'neutral'])
    expect(['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp', 'Home'].map(arrowStep)).toEqual([1, 1, -1, -1, 0])
  })
})
