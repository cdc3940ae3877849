import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { useState, type ReactNode } from 'react'
import { LocaleContext } from '../../i18n/context'
import { makeLocale } from '../../i18n/locale'
import { AnchoredPopover, type AnchoredPopoverProps } from './AnchoredPopover'
import { createToolNamespace } from '../../chart-engine'
import { EngineIcon } from './EngineIcon'
import { linePreview } from './LineControl'
import { MenuItem, SubmenuItem } from './MenuItem'
import { PanelHead, PanelTabBody, PanelTabs } from './PanelFrame'
import { NumberField, stepValue, widthChoices } from './rows'
import { MultiSelect, ShellSelect } from './ShellSelect'

afterEach(cleanup)

const anchor = { left: 20, top: 60, width: 800, limit: 600 }

type Extra = Partial<Omit<AnchoredPopoverProps, 'anchor' | 'owner' | 'onClose' | 'label'>>

/** A chart shell with an owner button that toggles one popover. */
function Shell({ children, popover = {}, onClose }: { children: ReactNode; popover?: Extra; onClose?: () => void }) {
  const [owner, setOwner] = useState<HTMLButtonElement | null>(null)
  const [open, setOpen] = useState(true)
  return (
    <div className="kvw-shell" data-testid="shell">
      <button ref={setOwner} onClick={() => setOpen((v) => !v)}>
        Owner
      </button>
      <button>Elsewhere</button>
      {open && owner && (
        <AnchoredPopover
          anchor={anchor}
          owner={owner}
          label="Pop"
          onClose={() => {
            onClose?.()
            setOpen(false)
          }}
          {...popover}
        >
          {children}
        </AnchoredPopover>
      )}
    </div>
  )
}

const pop = () => screen.queryByLabelText('Pop')
const active = () => document.activeElement

describe('AnchoredPopover focus on opening', () => {
  it.each([
    ['the current menu item', <><MenuItem label="A" /><MenuItem label="B" checked /><MenuItem label="C" current /></>, 'C'],
    ['else the first checked enabled item', <><MenuItem label="A" /><MenuItem label="B" checked disabled /><MenuItem label="C" checked /></>, 'C'],
    ['else the first enabled item that is not a star', <><MenuItem label="Fav" star /><MenuItem label="A" disabled /><MenuItem label="B" /></>, 'B'],
  ])('in a menu: %s', (_, items, expected) => {
    render(<Shell>{items}</Shell>)
    expect(active()?.textContent).toBe(expected)
  })

  it('in a dialog: the selected tab, else the first field, else the first button; or the given selector', () => {
    const { unmount } = render(
      <Shell popover={{ role: 'dialog' }}>
        <button>First</button>
        <input aria-label="Field" />
        <PanelTabs uid="t" label="Tabs" current="b" onSelect={() => {}} tabs={[{ id: 'a', label: 'A' }, { id: 'b', label: 'B' }]} />
      </Shell>,
    )
    expect(active()?.id).toBe('t-tab-b')
    unmount()
    const second = render(
      <Shell popover={{ role: 'dialog' }}>
        <button>First</button>
        <input aria-label="Field" disabled />
        <input aria-label="Live" />
      </Shell>,
    )
    expect(active()).toBe(screen.getByLabelText('Live'))
    second.unmount()
    render(
      <Shell popover={{ role: 'dialog' }}>
        <button>First</button>
      </Shell>,
    )
    expect(active()?.textContent).toBe('First')
    cleanup()
    render(
      <Shell popover={{ role: 'dialog', focus: '.pick' }}>
        <button>First</button>
        <button className="pick">Picked</button>
      </Shell>,
    )
    expect(active()?.textContent).toBe('Picked')
  })
})

describe('AnchoredPopover dismissal and keys', () => {
  it('closes on Escape and gives focus back to the owner', () => {
    const onClose = vi.fn()
    render(
      <Shell onClose={onClose}>
        <MenuItem label="A" />
      </Shell>,
    )
    fireEvent.keyDown(active()!, { key: 'Escape' })
    expect(onClose).toHaveBeenCalledTimes(1)
    expect(pop()).toBeNull()
    expect(active()?.textContent).toBe('Owner')
  })

  it('closes on a press outside its tree, not on one inside, on the owner or in a popover opened from it', () => {
    const onClose = vi.fn()
    function Nested() {
      const [el, setEl] = useState<HTMLSpanElement | null>(null)
      return (
        <>
          <span ref={setEl}>anchor</span>
          {el && (
            <AnchoredPopover anchor={anchor} owner={el} label="Inner" onClose={() => {}}>
              <button>Inner item</button>
            </AnchoredPopover>
          )}
        </>
      )
    }
    render(
      <Shell onClose={onClose}>
        <MenuItem label="A" />
        <Nested />
      </Shell>,
    )
    expect(screen.getByLabelText('Inner').getAttribute('data-kvw-in')).toBe(pop()!.getAttribute('data-kvw-tree'))
    fireEvent.pointerDown(screen.getByText('A'))
    fireEvent.pointerDown(screen.getByText('Inner item'))
    fireEvent.pointerDown(screen.getByText('Owner'))
    expect(onClose).not.toHaveBeenCalled()
    fireEvent.pointerDown(screen.getByText('Elsewhere'))
    expect(onClose).toHaveBeenCalledTimes(1)
  })

  it('closes on an Escape nobody handled while focus is outside', () => {
    const onClose = vi.fn()
    render(
      <Shell onClose={onClose}>
        <MenuItem label="A" />
      </Shell>,
    )
    const handled = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })
    handled.preventDefault()
    document.body.dispatchEvent(handled)
    expect(onClose).not.toHaveBeenCalled()
    fireEvent.keyDown(document.body, { key: 'Escape' })
    expect(onClose).toHaveBeenCalledTimes(1)
  })

  it('moves through enabled menu items with the arrows, Home and End, wrapping around', () => {
    render(
      <Shell>
        <MenuItem label="A" />
        <MenuItem label="B" disabled />
        <MenuItem label="C" />
        <MenuItem label="D" soon="Soon" />
        <MenuItem label="E" />
      </Shell>,
    )
    const keys = (key: string) => {
      fireEvent.keyDown(active()!, { key })
      return active()?.textContent
    }
    expect(['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home'].map(keys)).toEqual(['C', 'E', 'A', 'E', 'E', 'A'])
    expect(screen.getByText('D').closest('button')!.title).toBe('D · Soon')
  })

  it('cycles Tab through the visible enabled controls of a dialog', () => {
    render(
      <Shell popover={{ role: 'dialog' }}>
        <button>One</button>
        <button disabled>Off</button>
        <div hidden>
          <button>Hidden</button>
        </div>
        <input aria-label="Two" />
        <button tabIndex={-1}>Skipped</button>
        <button>Three</button>
      </Shell>,
    )
    const tab = (shiftKey = false) => {
      fireEvent.keyDown(active()!, { key: 'Tab', shiftKey })
      return active()?.textContent || active()?.getAttribute('aria-label')
    }
    // A field takes focus first.
    expect(active()?.getAttribute('aria-label')).toBe('Two')
    expect([tab(), tab(), tab(), tab(true), tab(true)]).toEqual(['Three', 'One', 'Two', 'One', 'Three'])
  })

  it('keeps one submenu open, beside its row; ArrowLeft goes back and hovering a plain item closes it', () => {
    render(
      <Shell>
        <MenuItem label="Plain" />
        <SubmenuItem label="First">
          <MenuItem label="In first" />
        </SubmenuItem>
        <SubmenuItem label="Second">
          <MenuItem label="In second" />
        </SubmenuItem>
      </Shell>,
    )
    const first = screen.getByRole('menuitem', { name: 'First' })
    fireEvent.keyDown(first, { key: 'ArrowRight' })
    const sub = screen.getByRole('menu', { name: 'First' })
    expect(sub.getAttribute('data-kvw-tree')).toBe(pop()!.getAttribute('data-kvw-tree'))
    expect(active()?.textContent).toBe('In first')
    expect(first.getAttribute('aria-expanded')).toBe('true')
    fireEvent.pointerEnter(screen.getByRole('menuitem', { name: 'Second' }))
    expect(screen.queryByRole('menu', { name: 'First' })).toBeNull()
    expect(screen.getByRole('menu', { name: 'Second' })).toBeTruthy()
    fireEvent.keyDown(active()!, { key: 'ArrowLeft' })
    expect(screen.queryByRole('menu', { name: 'Second' })).toBeNull()
    expect(active()?.textContent).toBe('Second')
    fireEvent.click(first)
    fireEvent.pointerEnter(screen.getByRole('menuitem', { name: 'Plain' }))
    expect(screen.queryByRole('menu', { name: 'First' })).toBeNull()
    // The submenu's own Escape closes only it.
    fireEvent.click(first)
    fireEvent.keyDown(active()!, { key: 'Escape' })
    expect(screen.queryByRole('menu', { name: 'First' })).toBeNull()
    expect(pop()).not.toBeNull()
    expect(active()).toBe(first)
  })
})

describe('AnchoredPopover dragging', () => {
  function open() {
    render(
      <Shell popover={{ role: 'dialog' }}>
        <PanelHead title="Settings" closeLabel="Close" onClose={() => {}} drag />
        <input aria-label="Field" />
      </Shell>,
    )
    screen.getByTestId('shell').getBoundingClientRect = () =>
      ({ left: 0, top: 0, width: 800, height: 600, right: 800, bottom: 600 }) as DOMRect
    const dialog = pop()!
    return { dialog, head: screen.getByText('Settings'), at: () => [dialog.style.left, dialog.style.top] }
  }
  const move = (x: number, y: number) => fireEvent.pointerMove(window, { clientX: x, clientY: y })

  it('moves nothing for a 2 px drag and follows a longer one, clamped', () => {
    const { dialog, head, at } = open()
    expect(at()).toEqual(['20px', '60px'])
    fireEvent.pointerDown(head, { button: 0, clientX: 100, clientY: 100 })
    move(102, 100)
    expect(at()).toEqual(['20px', '60px'])
    expect(dialog.className).not.toContain('is-dragging')
    move(150, 140)
    expect(at()).toEqual(['70px', '100px'])
    expect(dialog.className).toContain('is-dragging')
    move(5000, 5000)
    expect(at()).toEqual(['792px', '592px'])
    fireEvent.pointerUp(window)
    expect(dialog.className).not.toContain('is-dragging')
    expect(at()).toEqual(['792px', '592px'])
  })

  it('puts the dialog back and keeps it open on Escape or a cancelled pointer', () => {
    const { head, at } = open()
    fireEvent.pointerDown(head, { button: 0, clientX: 100, clientY: 100 })
    move(200, 200)
    expect(at()).toEqual(['120px', '160px'])
    fireEvent.keyDown(window, { key: 'Escape' })
    expect(at()).toEqual(['20px', '60px'])
    expect(pop()).not.toBeNull()
    fireEvent.pointerDown(head, { button: 0, clientX: 100, clientY: 100 })
    move(200, 200)
    fireEvent.pointerCancel(window)
    expect(at()).toEqual(['20px', '60px'])
  })

  it('starts no drag from a control, the close button or a secondary button', () => {
    const { at } = open()
    for (const [el, button] of [
      [screen.getByLabelText('Field'), 0],
      [screen.getByLabelText('Close'), 0],
      [screen.getByText('Settings'), 2],
    ] as const) {
      fireEvent.pointerDown(el, { button, clientX: 100, clientY: 100 })
      move(300, 300)
      fireEvent.pointerUp(window)
    }
    expect(at()).toEqual(['20px', '60px'])
  })
})

describe('drop-downs', () => {
  function Two() {
    const [a, setA] = useState('x')
    const [b, setB] = useState({ l: true, r: false })
    return (
      <div className="kvw-shell">
        <ShellSelect
          label="Size"
          value={a}
          options={[
            { value: 'x', label: 'Ten' },
            { value: 'y', label: 'Twelve' },
          ]}
          onChange={setA}
        />
        <MultiSelect
          label="Extend"
          empty="None"
          options={[
            { value: 'l', label: 'Left', checked: b.l },
            { value: 'r', label: 'Right', checked: b.r },
          ]}
          onToggle={(v, on) => setB((s) => ({ ...s, [v]: on }))}
        />
      </div>
    )
  }
  const sizeButton = () => screen.getByRole('button', { name: /Size/ })
  const extendButton = () => screen.getByRole('button', { name: /Extend/ })

  it('opens one list at a time: a second drop-down closes the first', () => {
    render(<Two />)
    fireEvent.click(sizeButton())
    expect(screen.getByRole('menu', { name: 'Size' })).toBeTruthy()
    fireEvent.click(extendButton())
    expect(screen.queryByRole('menu', { name: 'Size' })).toBeNull()
    expect(screen.getByRole('menu', { name: 'Extend' })).toBeTruthy()
  })

  it('chooses with the keyboard, closes and refocuses its button', () => {
    render(<Two />)
    fireEvent.keyDown(sizeButton(), { key: 'ArrowDown' })
    expect(active()?.textContent).toBe('Ten')
    fireEvent.keyDown(active()!, { key: 'ArrowDown' })
    fireEvent.click(active()!)
    expect(screen.queryByRole('menu', { name: 'Size' })).toBeNull()
    expect(active()).toBe(sizeButton())
    expect(sizeButton().textContent).toContain('Twelve')
  })

  it('keeps the multiple choice list open and shows the checked labels', () => {
    render(<Two />)
    expect(extendButton().textContent).toContain('Left')
    fireEvent.click(extendButton())
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Right' }))
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Left' }))
    expect(screen.getByRole('menu', { name: 'Extend' })).toBeTruthy()
    expect(extendButton().textContent).toContain('Right')
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Right' }))
    expect(extendButton().textContent).toContain('None')
  })

  it('adds a current width that is not in the list, in order', () => {
    expect(widthChoices(2)).toEqual([1, 2, 3, 4, 6, 8])
    expect(widthChoices(5)).toEqual([1, 2, 3, 4, 5, 6, 8])
    expect(widthChoices(12)).toEqual([1, 2, 3, 4, 6, 8, 12])
  })
})

describe('panel tabs', () => {
  function Tabs({ dir, mirror }: { dir: 'ltr' | 'rtl'; mirror?: boolean }) {
    const [tab, setTab] = useState('a')
    return (
      <div dir={dir}>
        <PanelTabs
          uid="p"
          label="Sections"
          current={tab}
          onSelect={setTab}
          mirror={mirror}
          tabs={[
            { id: 'a', label: 'A' },
            { id: 'b', label: 'B', soon: 'Soon' },
            { id: 'c', label: 'C' },
            { id: 'd', label: 'D' },
          ]}
        />
        {['a', 'b', 'c', 'd'].map((id) => (
          <PanelTabBody key={id} uid="p" id={id} current={tab}>
            Body {id}
          </PanelTabBody>
        ))}
      </div>
    )
  }
  const press = (key: string) => {
    fireEvent.keyDown(document.activeElement!, { key })
    return document.activeElement?.textContent
  }

  it.each([
    ['ltr', undefined, ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowLeft', 'Home', 'End'], ['C', 'D', 'A', 'D', 'A', 'D']],
    ['rtl', undefined, ['ArrowLeft', 'ArrowLeft', 'ArrowRight', 'End', 'Home'], ['C', 'D', 'C', 'D', 'A']],
    ['rtl', false, ['ArrowRight', 'ArrowLeft'], ['C', 'A']],
  ] as const)('in %s text (mirror %s) the keys skip soon tabs', (dir, mirror, keys, expected) => {
    render(<Tabs dir={dir} mirror={mirror} />)
    act(() => screen.getByRole('tab', { name: 'A' }).focus())
    expect(keys.map(press)).toEqual(expected)
  })

  it('ties tabs and bodies by id, shows only the current body and marks the soon tab', () => {
    render(<Tabs dir="ltr" />)
    const a = screen.getByRole('tab', { name: 'A' })
    expect(a.getAttribute('aria-controls')).toBe('p-panel-a')
    expect(screen.getByRole('tabpanel').id).toBe('p-panel-a')
    expect(screen.getByRole('tabpanel').getAttribute('aria-labelledby')).toBe('p-tab-a')
    expect(screen.getAllByRole('tabpanel')).toHaveLength(1)
    const soon = screen.getByRole('tab', { name: 'B' }) as HTMLButtonElement
    expect([soon.disabled, soon.title]).toEqual([true, 'B · Soon'])
  })
})

describe('number field and line preview', () => {
  function Field() {
    const [v, setV] = useState(2)
    return (
      <>
        <NumberField
          label="Deviation"
          value={v}
          onChange={setV}
          parse={(t) => {
            const n = Number(t)
            return t.trim() && Number.isFinite(n) ? { ok: true, value: n } : { ok: false, message: 'Enter a number.' }
          }}
        />
        <output data-testid="stored">{v}</output>
      </>
    )
  }

  it('writes each valid change at once, shows the message for an invalid one, and returns to the stored value', () => {
    render(<Field />)
    const input = screen.getByLabelText('Deviation') as HTMLInputElement
    fireEvent.change(input, { target: { value: '3.' } })
    expect([input.value, screen.getByTestId('stored').textContent]).toEqual(['3.', '3'])
    fireEvent.change(input, { target: { value: 'x' } })
    expect(screen.getByRole('alert').textContent).toBe('Enter a number.')
    expect(input.getAttribute('aria-invalid')).toBe('true')
    expect(screen.getByTestId('stored').textContent).toBe('3')
    fireEvent.keyDown(input, { key: 'Enter' })
    expect(input.value).toBe('3')
    expect(screen.queryByRole('alert')).toBeNull()
    fireEvent.change(input, { target: { value: '' } })
    fireEvent.blur(input)
    expect(input.value).toBe('3')
  })

  it.each([
    [2.5, 0.5, 1, 0.5, 20, 3],
    [0.3, 0.1, -1, 0.1, 100, 0.2],
    [0.1, 0.1, -1, 0.1, 100, 0.1],
    [720, 0.5, 1, 0.1, 720, 720],
  ])('steps %s by %s (%s) within %s to %s: %s', (value, step, dir, min, max, next) => {
    expect(stepValue(value, step, dir as 1 | -1, min, max)).toBe(next)
  })

  it.each([
    [1, 0, { strokeWidth: 1, dash: undefined, cap: 'round' }],
    [0, 1, { strokeWidth: 1, dash: '0.01 2.6', cap: 'round' }],
    [3, 1, { strokeWidth: 3, dash: '0.01 6.6', cap: 'round' }],
    [1, 2, { strokeWidth: 1, dash: '4.5 3', cap: 'butt' }],
    [3, 2, { strokeWidth: 3, dash: '7.8 5.4', cap: 'butt' }],
    [8, 2, { strokeWidth: 4, dash: '10.4 7.2', cap: 'butt' }],
  ])('a line of width %s and style %s draws as %o', (width, style, expected) => {
    expect(linePreview(width, style)).toEqual(expected)
  })
})

describe('with the locale', () => {
  it('labels the style segments and width list in the language', async () => {
    const { StyleSegments, WidthSelect } = await import('./rows')
    render(
      <LocaleContext.Provider value={makeLocale('ru')}>
        <div className="kvw-shell">
          <StyleSegments label="Стиль" value={1} onChange={() => {}} />
          <WidthSelect label="Толщина" value={2} onChange={() => {}} />
        </div>
      </LocaleContext.Provider>,
    )
    expect(screen.getAllByRole('button', { pressed: true }).map((b) => b.getAttribute('aria-label'))).toEqual(['Точечная'])
    expect(screen.getByRole('button', { name: /Толщина/ }).textContent).toContain('2px')
  })
})

describe('engine icons', () => {
  it("draw the engine's own icon by name and a glyph for a name it does not know", () => {
    const engine = { qz: createToolNamespace({ devicePixelRatio: () => 1 }) }
    const { container } = render(
      <>
        <EngineIcon engine={engine} name="trend" />
        <EngineIcon engine={engine} name="no-such-icon" />
        <EngineIcon engine={null} name="trend" />
      </>,
    )
    const [drawn, ...glyphs] = [...container.children]
    expect(drawn!.tagName).toBe('svg')
    expect(drawn!.getAttribute('viewBox')).toBe('0 0 28 28')
    expect(drawn!.querySelector('path')!.getAttribute('d')).toBe(/d="([^"]+)"/.exec(engine.qz.ICONS!.trend!)![1])
    expect(glyphs.map((g) => [g.tagName, g.textContent])).toEqual([
      ['SPAN', '•'],
      ['SPAN', '•'],
    ])
  })
})
