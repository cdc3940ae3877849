import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { ChartAlertRule, ChartAlertsHandle } from '../../alerts/index'
import type { ChartEngine, ProjectedMarker } from '../../chart-engine/index'
import type { PaneAlertScope } from '../pane/paneModel'
import { SOUND_TEMPLATE_PREFIX, chartAlertSoundTemplates, type SoundTemplateStore } from '../../alerts/index'
import { AlertSoundTemplateMenu } from './AlertSoundTemplateMenu'
import { draftOf, draftPatch, draftWithSound, resetDraft, soundInUse } from './alertDraft'
import { ChartAlertMarkers } from './ChartAlertMarkers'
import { ChartAlertSettingsDialog } from './ChartAlertSettingsDialog'
import { CHART_ALERT_TEXT } from './chartAlertText'
import { floatBounds, unmovedPosition } from '../kit'
import { clearOfMarker, dialogAnchor, hoverHolds } from './markerModel'

const preview = vi.hoisted(() => vi.fn())
vi.mock('../../alerts/alertSound', async (load) => ({ ...(await load<object>()), previewAlertSound: preview }))

afterEach(() => {
  cleanup()
  preview.mockClear()
})

const t = CHART_ALERT_TEXT.en

function rule(more: Partial<ChartAlertRule> = {}): ChartAlertRule {
  return { accountKey: 'acc', id: 'r1', kind: 'price', symbol: 'EURUSD', target: 1.1, armedAt: 1, dueAt: null, sound: 'bell', repeats: 1, ...more }
}

describe('the settings draft writes only what differs from the rule as opened', () => {
  it.each([
    ['nothing changed', rule(), {}, {}],
    ['a missing volume is 100', rule(), { volume: 100 }, {}],
    ['a missing name is empty', rule(), { name: '' }, {}],
    ['tone and volume', rule({ volume: 40 }), { tone: 'chime', volume: 55 }, { sound: 'chime', volume: 55 }],
    ['play count only', rule({ alertName: 'Top' }), { repeats: 3 }, { repeats: 3 }],
    ['a name of spaces clears the name', rule({ alertName: 'Top' }), { name: '   ' }, { alertName: '' }],
    ['a name is trimmed', rule(), { name: '  Breakout  ' }, { alertName: 'Breakout' }],
    ['the same name with spaces around is unchanged', rule({ alertName: 'Top' }), { name: ' Top ' }, {}],
    ['a control character', rule(), { name: 'a\u0007b' }, null],
    ['a direction mark', rule(), { name: 'a\u200fb' }, null],
    ['65 characters', rule(), { name: 'x'.repeat(65) }, null],
  ] as const)('%s', (_name, opened, change, patch) => {
    expect(draftPatch(opened, { ...draftOf(opened), ...change })).toEqual(patch)
  })

  it('a template keeps the draft name when it has none; reset keeps the name', () => {
    const d = draftOf(rule({ alertName: 'Top', volume: 30 }))
    expect(draftWithSound(d, { tone: 'harp', repeats: 2 })).toEqual({ tone: 'harp', repeats: 2, volume: 100, name: 'Top' })
    expect(draftWithSound(d, { tone: 'harp', repeats: 2, volume: 10, alertName: 'Low' })).toEqual({ tone: 'harp', repeats: 2, volume: 10, name: 'Low' })
    expect(resetDraft({ ...d, tone: 'sonar', repeats: 4 })).toEqual({ tone: 'bell', repeats: 1, volume: 100, name: 'Top' })
  })

  it.each([
    ['equal', { tone: 'bell', repeats: 1 }, { tone: 'bell', repeats: 1, volume: 100, alertName: '' }, true],
    ['another volume', { tone: 'bell', repeats: 1, volume: 90 }, { tone: 'bell', repeats: 1 }, false],
    ['another name', { tone: 'bell', repeats: 1, alertName: 'A' }, { tone: 'bell', repeats: 1 }, false],
    ['another play count', { tone: 'bell', repeats: 2 }, { tone: 'bell', repeats: 1 }, false],
  ] as const)('a sound template is in use: %s', (_name, template, current, inUse) => {
    expect(soundInUse(template, current)).toBe(inUse)
  })
})

describe('where the alert editors go', () => {
  const chart = { width: 800, height: 400 }
  const bar = { width: 200, height: 34 }
  it.each([
    ['a marker far from the bar leaves it', { x: 300, y: 12 }, { x: 700, y: 300 }, { x: 300, y: 12 }],
    ['a marker 12 px below the bar moves it above the marker, centred', { x: 300, y: 100 }, { x: 350, y: 146 }, { x: 250, y: 96 }],
    ['without room above it goes 16 px below', { x: 300, y: 12 }, { x: 350, y: 30 }, { x: 250, y: 46 }],
    ['without room either way it goes beside, toward the middle', { x: 500, y: 0 }, { x: 600, y: 20 }, { x: 384, y: 4 }],
    ['in the left half it goes to the right', { x: 10, y: 10 }, { x: 40, y: 30 }, { x: 56, y: 13 }],
    ['always 4 px inside', { x: 700, y: 100 }, { x: 790, y: 150 }, { x: 596, y: 100 }],
  ])('%s', (_name, position, marker, expected) => {
    const tall = _name.includes('either way') || _name.includes('left half') ? { width: 800, height: 60 } : chart
    expect(clearOfMarker(position, bar, marker, tall)).toEqual(expected)
  })

  describe('the toolbar keeps clear of the order bar and its result where its marker lets it', () => {
    const ctx = { container: chart, bar, bounds: floatBounds(chart, bar, null) }
    const orderBar = { left: 400, top: 8, width: 390, height: 40 }
    const result = { left: 560, top: 52, width: 230, height: 60 }
    it.each([
      ['with the marker far away it goes below the result', { x: 450, y: 20 }, { x: 100, y: 300 }, [orderBar, result], { x: 450, y: 120 }],
      ['above its marker it would cover the order bar: it goes below the result', { x: 450, y: 60 }, { x: 500, y: 80 }, [orderBar, result], { x: 400, y: 120 }],
      ['below the result lies the marker: it goes beside the result', { x: 450, y: 110 }, { x: 500, y: 130 }, [orderBar, result], { x: 352, y: 80 }],
      [
        'no place clears both: the marker wins',
        { x: 380, y: 110 },
        { x: 480, y: 130 },
        [orderBar, { left: 8, top: 52, width: 782, height: 60 }],
        { x: 380, y: 80 },
      ],
    ])('%s', (_name, position, marker, boxes, expected) => {
      const p = unmovedPosition(position, ctx, (q, c) => clearOfMarker(q, c.bar, marker, c.container), boxes)
      expect(p).toEqual(expected)
    })
  })

  it('the hover crosshair holds within half the marker size each way', () => {
    const m = { x: 100, y: 50 }
    expect([{ x: 100, y: 50 }, { x: 111, y: 39 }, { x: 111.5, y: 50 }, { x: 100, y: 62 }].map((p) => hoverHolds(m, p))).toEqual([true, true, false, false])
  })

  it('the dialog hangs 16 px below the point, or 12 px above it', () => {
    const a = dialogAnchor({ x: 300, y: 200 }, { width: 800, height: 400 })
    expect(a.top).toBe(216)
    // The popover goes above at `above` − height − 4.
    expect(a.above! - 4).toBe(188)
  })
})

function openDialog(r: ChartAlertRule, onSave: (patch: object) => boolean) {
  const onClose = vi.fn()
  const save = vi.fn(onSave)
  render(
    <div className="kvw-shell">
      <button>Elsewhere</button>
      <ChartAlertSettingsDialog text={t} rule={r} point={{ x: 100, y: 100 }} onSave={save} onClose={onClose} />
    </div>,
  )
  return { onClose, save }
}

describe('the alert settings dialog', () => {
  it('saves once: a refusal keeps the draft open, the second Done closes, later presses write nothing', () => {
    let answer = false
    const { onClose, save } = openDialog(rule({ alertName: 'Top' }), () => answer)
    fireEvent.click(screen.getByLabelText('Rename alert'))
    fireEvent.change(screen.getByLabelText('Alert name'), { target: { value: '   ' } })
    fireEvent.click(screen.getByText('Done'))
    expect(save).toHaveBeenCalledWith({ alertName: '' })
    expect(screen.getByRole('alert').textContent).toBe(t.notSaved)
    expect(onClose).not.toHaveBeenCalled()
    expect((screen.getByLabelText('Alert name') as HTMLInputElement).value).toBe('   ')
    answer = true
    fireEvent.click(screen.getByText('Done'))
    expect(save).toHaveBeenCalledTimes(2)
    expect(onClose).toHaveBeenCalledWith(true)
    fireEvent.pointerDown(screen.getByText('Elsewhere'))
    fireEvent.click(screen.getByLabelText('Close'))
    expect(save).toHaveBeenCalledTimes(2)
    expect(onClose).toHaveBeenCalledTimes(1)
  })

  it('a name of spaces shows the default name as the title', () => {
    openDialog(rule({ alertName: 'Top' }), () => true)
    expect(screen.getByRole('heading').textContent).toBe('Top')
    fireEvent.click(screen.getByLabelText('Rename alert'))
    fireEvent.change(screen.getByLabelText('Alert name'), { target: { value: '  ' } })
    fireEvent.click(screen.getByLabelText('Rename alert'))
    expect(screen.getByRole('heading').textContent).toBe('Price')
  })

  it('an unchanged draft closes at once; Escape closes without saving', () => {
    const a = openDialog(rule(), () => true)
    fireEvent.click(screen.getByText('Done'))
    expect(a.save).not.toHaveBeenCalled()
    expect(a.onClose).toHaveBeenCalledWith(true)
    cleanup()
    const b = openDialog(rule(), () => true)
    fireEvent.click(screen.getByText('Reset'))
    fireEvent.keyDown(screen.getByText('Reset'), { key: 'Escape' })
    expect(b.save).not.toHaveBeenCalled()
    expect(b.onClose).toHaveBeenCalledWith(true)
  })

  it('an invalid name neither saves nor closes on a press outside or Enter; the field says why', () => {
    const { onClose, save } = openDialog(rule(), () => true)
    fireEvent.click(screen.getByLabelText('Rename alert'))
    const field = screen.getByLabelText('Alert name')
    fireEvent.change(field, { target: { value: 'a\u202eb' } })
    expect(field.getAttribute('aria-invalid')).toBe('true')
    expect(screen.getByRole('alert').textContent).toBe(t.invalidName)
    expect((screen.getByText('Done') as HTMLButtonElement).disabled).toBe(true)
    fireEvent.pointerDown(screen.getByText('Elsewhere'))
    fireEvent.keyDown(field, { key: 'Enter' })
    expect(save).not.toHaveBeenCalled()
    expect(onClose).not.toHaveBeenCalled()
    // Enter while composing belongs to the input method.
    fireEvent.change(field, { target: { value: 'Ok' } })
    fireEvent.keyDown(field, { key: 'Enter', isComposing: true })
    expect(save).not.toHaveBeenCalled()
    fireEvent.keyDown(field, { key: 'Enter' })
    expect(save).toHaveBeenCalledWith({ alertName: 'Ok' })
  })

  it('a press outside saves the changed draft and leaves focus where it went', () => {
    const { onClose, save } = openDialog(rule({ volume: 40 }), () => true)
    fireEvent.click(screen.getByText('Reset'))
    fireEvent.pointerDown(screen.getByText('Elsewhere'))
    expect(save).toHaveBeenCalledWith({ volume: 100 })
    expect(onClose).toHaveBeenCalledWith(false)
  })

  it('the volume previews on release and on keys, at the draft tone; silent disables it', () => {
    openDialog(rule({ sound: 'chime', volume: 40 }), () => true)
    const range = screen.getByRole('slider') as HTMLInputElement
    fireEvent.change(range, { target: { value: '70' } })
    expect(preview).not.toHaveBeenCalled()
    fireEvent.pointerUp(range)
    fireEvent.keyUp(range, { key: 'End' })
    fireEvent.keyUp(range, { key: 'a' })
    expect(preview.mock.calls).toEqual([
      ['chime', 70],
      ['chime', 70],
    ])
    cleanup()
    openDialog(rule({ sound: 'silent' }), () => true)
    expect((screen.getByRole('slider') as HTMLInputElement).disabled).toBe(true)
  })
})

/** An engine that shows every rule's marker at a fixed point. */
function fakeEngine(key: string) {
  const calls: string[] = []
  const project = (r: ChartAlertRule): ProjectedMarker => ({ marker: r, x: 400, y: 120, infoLeft: 420, infoY: 120, infoWidth: 60 })
  const engine = {
    contextKey: () => key,
    onFrame: () => () => {},
    projectAlertMarkers: (list: ChartAlertRule[]) => list.map(project),
    projectAlertMarker: (r: ChartAlertRule) => project(r),
    alertCoordinateText: (m: { target: number }) => m.target.toFixed(5),
    alertDragAt: (_kind: string, pixel: number) => (pixel > 0 ? { pixel, target: Number((1.2 - pixel / 10000).toFixed(5)) } : null),
    nudgeAlertTarget: () => null,
    paintAlertCrosshair: (_c: unknown, kind: string, at: { pixel: number }, x: number, y: number) => calls.push(`paint ${kind} ${at.pixel} ${x},${y}`),
    clearAlertCrosshair: () => calls.push('clear'),
  }
  return { engine: engine as unknown as ChartEngine, calls }
}

const scope = { key: 'k1', data: { bars: [] }, timeframe: {}, offsetKey: 'o' } as unknown as PaneAlertScope

function mountMarkers(rules: ChartAlertRule[], update = vi.fn(() => true)) {
  const { engine, calls } = fakeEngine('k1')
  const alerts: ChartAlertsHandle = { rules, add: vi.fn(), update, remove: vi.fn(() => true) }
  const view = render(
    <div className="kvw-shell">
      <div className="kvw-chart">
        <ChartAlertMarkers engine={engine} scope={scope} rules={rules} alerts={alerts} />
      </div>
      <button>Elsewhere</button>
    </div>,
  )
  return { view, calls, alerts, update }
}

describe('the alert toolbar', () => {
  it('a tone plays its preview at the alert volume and is written; focus returns to its button', () => {
    const r = rule({ volume: 35 })
    const { update } = mountMarkers([r])
    fireEvent.click(screen.getByLabelText(/^Alert: Price/))
    const tone = screen.getByLabelText('Tone: Bell')
    fireEvent.click(tone)
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Sonar' }))
    expect(preview).toHaveBeenCalledWith('sonar', 35)
    expect(update).toHaveBeenCalledWith('r1', { sound: 'sonar' }, r)
    expect(document.activeElement).toBe(tone)
  })

  it('arrows move between the buttons, ArrowDown opens a menu, Escape closes the bar and focuses the marker', () => {
    mountMarkers([rule()])
    const marker = screen.getByLabelText(/^Alert: Price/)
    fireEvent.click(marker)
    const bar = screen.getByRole('toolbar', { name: 'Alert controls' })
    const buttons = [...bar.querySelectorAll('button')].map((b) => b.getAttribute('aria-label'))
    expect(buttons).toEqual(['Move toolbar', 'Template', 'Tone: Bell', 'Play count: 1', 'Delete alert', 'Alert settings'])
    const tone = screen.getByLabelText('Tone: Bell')
    tone.focus()
    fireEvent.keyDown(tone, { key: 'ArrowRight' })
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Play count: 1')
    fireEvent.keyDown(document.activeElement!, { key: 'End' })
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Alert settings')
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' })
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Move toolbar')
    const count = screen.getByLabelText('Play count: 1')
    count.focus()
    fireEvent.keyDown(count, { key: 'ArrowDown' })
    expect(screen.getByRole('menu', { name: 'Play count' })).toBeTruthy()
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' })
    expect(screen.queryByRole('menu')).toBeNull()
    expect(document.activeElement).toBe(count)
    fireEvent.keyDown(count, { key: 'Escape' })
    expect(screen.queryByRole('toolbar')).toBeNull()
    expect(document.activeElement).toBe(marker)
  })

  it('a press elsewhere closes it and leaves focus there; the gear opens the settings dialog', () => {
    mountMarkers([rule()])
    fireEvent.click(screen.getByLabelText(/^Alert: Price/))
    const elsewhere = screen.getByText('Elsewhere')
    act(() => elsewhere.focus())
    fireEvent.pointerDown(elsewhere)
    expect(screen.queryByRole('toolbar')).toBeNull()
    expect(document.activeElement).toBe(elsewhere)
    fireEvent.click(screen.getByLabelText(/^Alert: Price/))
    fireEvent.click(screen.getByLabelText('Alert settings'))
    expect(screen.getByRole('dialog', { name: 'Alert settings' })).toBeTruthy()
    expect(screen.queryByRole('toolbar')).toBeNull()
  })

  it('a refused delete shows its text; a rule leaving the list closes the bar', () => {
    const r = rule()
    const { alerts, view } = mountMarkers([r])
    ;(alerts.remove as ReturnType<typeof vi.fn>).mockReturnValue(false)
    fireEvent.click(screen.getByLabelText(/^Alert: Price/))
    fireEvent.click(screen.getByLabelText('Delete alert'))
    expect(screen.getByRole('alert').textContent).toBe(t.refused)
    const { engine } = fakeEngine('k1')
    view.rerender(
      <div className="kvw-shell">
        <div className="kvw-chart">
          <ChartAlertMarkers engine={engine} scope={scope} rules={[]} alerts={alerts} />
        </div>
      </div>,
    )
    expect(screen.queryByRole('toolbar')).toBeNull()
  })
})

describe('the hover crosshair', () => {
  const raf: FrameRequestCallback[] = []
  const frames = () => act(() => raf.splice(0).forEach((f) => f(0)))
  const stubFrames = () => {
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => raf.push(f))
    vi.stubGlobal('cancelAnimationFrame', () => {})
  }
  afterEach(() => {
    vi.unstubAllGlobals()
    raf.length = 0
  })

  it('paints at most once per frame for a mouse over a marker and clears when the pointer strays, presses or leaves', () => {
    stubFrames()
    const { calls } = mountMarkers([rule()])
    const marker = screen.getByLabelText(/^Alert: Price/)
    fireEvent.pointerMove(marker, { pointerType: 'mouse', buttons: 0, clientX: 398, clientY: 121 })
    fireEvent.pointerMove(marker, { pointerType: 'mouse', buttons: 0, clientX: 402, clientY: 125 })
    frames()
    expect(calls).toEqual(['paint price 120 402,125'])
    // Touch and pressed buttons do not hover.
    fireEvent.pointerMove(marker, { pointerType: 'touch', buttons: 0, clientX: 401, clientY: 121 })
    expect(calls.at(-1)).toBe('clear')
    fireEvent.pointerMove(marker, { pointerType: 'mouse', buttons: 0, clientX: 401, clientY: 121 })
    frames()
    fireEvent.pointerMove(marker, { pointerType: 'mouse', buttons: 0, clientX: 412, clientY: 121 })
    frames()
    expect(calls.slice(1)).toEqual(['clear', 'paint price 120 401,121', 'clear'])
    fireEvent.pointerMove(marker, { pointerType: 'mouse', buttons: 0, clientX: 400, clientY: 120 })
    frames()
    fireEvent.pointerLeave(marker)
    expect(calls.at(-1)).toBe('clear')
    fireEvent.pointerMove(marker, { pointerType: 'mouse', buttons: 0, clientX: 400, clientY: 120 })
    frames()
    fireEvent.pointerDown(marker, { button: 2 })
    expect(calls.at(-1)).toBe('clear')
  })

  it('clears when the window loses focus', () => {
    stubFrames()
    const { calls } = mountMarkers([rule()])
    const marker = screen.getByLabelText(/^Alert: Price/)
    fireEvent.pointerMove(marker, { pointerType: 'pen', buttons: 0, clientX: 400, clientY: 120 })
    frames()
    fireEvent.blur(window)
    expect(calls).toEqual(['paint price 120 400,120', 'clear'])
  })
})

/** A storage in memory, standing in for the page's. */
function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries))
  return {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
    key: (i: number) => [...map.keys()][i] ?? null,
    get length() {
      return map.size
    },
    clear: () => map.clear(),
  }
}

describe('the alert sound template menu', () => {
  const seeded = () =>
    memoryStorage({
      [SOUND_TEMPLATE_PREFIX + 'Quiet']: JSON.stringify({ tone: 'glass', repeats: 2, volume: 20 }),
      [SOUND_TEMPLATE_PREFIX + 'Loud']: JSON.stringify({ tone: 'bell', repeats: 1, alertName: 'Wake' }),
    })
  function mountMenu(store: SoundTemplateStore, current = { tone: 'glass', repeats: 2, volume: 20 } as const) {
    const onApply = vi.fn()
    render(
      <div className="kvw-shell">
        <AlertSoundTemplateMenu variant="footer" current={current} store={store} onApply={onApply} />
      </div>,
    )
    fireEvent.click(screen.getByText('Template'))
    return onApply
  }

  it('marks the template of the current sound in use and hands a chosen one whole to the caller', () => {
    const onApply = mountMenu(chartAlertSoundTemplates(seeded()))
    expect(screen.getByTitle('Quiet · In use')).toBeTruthy()
    expect(screen.getByTitle('Loud')).toBeTruthy()
    fireEvent.click(screen.getByTitle('Loud'))
    expect(onApply).toHaveBeenCalledWith({ tone: 'bell', repeats: 1, volume: 100, alertName: 'Wake' })
  })

  it('reset hands the default sound; the list follows storage events of its keys', () => {
    const storage = seeded()
    const onApply = mountMenu(chartAlertSoundTemplates(storage))
    storage.setItem(SOUND_TEMPLATE_PREFIX + 'Night', JSON.stringify({ tone: 'harp', repeats: 3 }))
    act(() => void window.dispatchEvent(new StorageEvent('storage', { key: 'other.key' })))
    expect(screen.queryByTitle('Night')).toBeNull()
    act(() => void window.dispatchEvent(new StorageEvent('storage', { key: SOUND_TEMPLATE_PREFIX + 'Night' })))
    expect(screen.getByTitle('Night')).toBeTruthy()
    storage.clear()
    act(() => void window.dispatchEvent(new StorageEvent('storage', { key: null })))
    expect(screen.getByText('No templates for this tool yet.')).toBeTruthy()
    fireEvent.click(screen.getByRole('menuitem', { name: 'Reset' }))
    expect(onApply).toHaveBeenCalledWith({ tone: 'bell', repeats: 1 })
  })

  it.each([
    ['a taken name', 'Quiet', 'That name is already in use. Choose another.'],
    ['a name with an override mark', 'a\u202eb', 'Enter a name of 1 to 64 characters.'],
  ])('saving under %s keeps the prompt open with its text', (_name, name, text) => {
    mountMenu(chartAlertSoundTemplates(seeded()))
    fireEvent.click(screen.getByText('Save as template…'))
    const field = screen.getByPlaceholderText('Template name') as HTMLInputElement
    expect(field.maxLength).toBe(64)
    fireEvent.change(field, { target: { value: name } })
    fireEvent.submit(field.closest('form')!)
    expect(screen.getByText(text)).toBeTruthy()
  })

  it('a refused write or removal says the template could not be saved; a good save closes the prompt', () => {
    const store = chartAlertSoundTemplates(seeded())
    const failing: SoundTemplateStore = { ...store, remove: () => false, saveDefault: () => false }
    mountMenu(failing)
    fireEvent.click(screen.getByText('Save as default'))
    expect(screen.getByRole('alert').textContent).toBe('Could not save the template on this device.')
    fireEvent.click(screen.getByText('Save as template…'))
    const field = screen.getByPlaceholderText('Template name')
    fireEvent.change(field, { target: { value: '  Soft  ' } })
    fireEvent.submit(field.closest('form')!)
    expect(screen.queryByPlaceholderText('Template name')).toBeNull()
    expect(store.list().map((s) => s.name)).toEqual(['Loud', 'Quiet', 'Soft'])
  })
})

describe('applying a sound template from the toolbar', () => {
  afterEach(() => localStorage.clear())
  it('writes only what differs from the rule', () => {
    localStorage.setItem(SOUND_TEMPLATE_PREFIX + 'Quiet', JSON.stringify({ tone: 'glass', repeats: 2, volume: 100 }))
    const r = rule({ repeats: 2, alertName: 'Top' })
    const { update } = mountMarkers([r])
    fireEvent.click(screen.getByLabelText(/^Alert: Price/))
    fireEvent.click(screen.getByLabelText('Template'))
    fireEvent.click(screen.getByTitle('Quiet'))
    expect(update).toHaveBeenCalledWith('r1', { sound: 'glass', alertName: '' }, r)
  })
})

describe('dragging a marker', () => {
  const raf: FrameRequestCallback[] = []
  const frames = () => act(() => raf.splice(0).forEach((f) => f(0)))
  afterEach(() => {
    vi.unstubAllGlobals()
    raf.length = 0
    delete (HTMLElement.prototype as { setPointerCapture?: unknown }).setPointerCapture
  })
  const start = () => {
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => raf.push(f))
    vi.stubGlobal('cancelAnimationFrame', () => {})
    ;(HTMLElement.prototype as { setPointerCapture?: unknown }).setPointerCapture = () => {}
  }
  const press = { pointerId: 1, button: 0, pointerType: 'mouse' }

  it('a 2 px wiggle is a click: the toolbar opens and nothing is written', () => {
    start()
    const { update } = mountMarkers([rule()])
    const marker = screen.getByLabelText(/^Alert: Price/)
    fireEvent.pointerDown(marker, { ...press, clientX: 400, clientY: 120 })
    fireEvent.pointerMove(marker, { ...press, buttons: 1, clientX: 400, clientY: 122 })
    frames()
    fireEvent.pointerUp(marker, { ...press, clientX: 400, clientY: 122 })
    fireEvent.click(marker)
    expect(update).not.toHaveBeenCalled()
    expect(screen.getByRole('toolbar', { name: 'Alert controls' })).toBeTruthy()
  })

  it('a drag paints its crosshair per frame, opens the toolbar and writes the snapped target on release', () => {
    start()
    const r = rule()
    const { update, calls } = mountMarkers([r])
    const marker = screen.getByLabelText(/^Alert: Price/)
    fireEvent.pointerDown(marker, { ...press, clientX: 403, clientY: 121 })
    fireEvent.pointerMove(marker, { ...press, buttons: 1, clientX: 405, clientY: 131 })
    fireEvent.pointerMove(marker, { ...press, buttons: 1, clientX: 406, clientY: 141 })
    expect(screen.getByRole('toolbar', { name: 'Alert controls' })).toBeTruthy()
    frames()
    // The press was 1 px below the marker's centre: the pixel keeps that offset out.
    expect(calls.filter((c) => c.startsWith('paint'))).toEqual(['paint price 140 406,141'])
    fireEvent.pointerMove(marker, { ...press, buttons: 1, clientX: 406, clientY: 151 })
    fireEvent.pointerUp(marker, { ...press, clientX: 406, clientY: 151 })
    // The last sample is taken on release.
    expect(update).toHaveBeenCalledWith('r1', { target: 1.185 }, r)
    expect(calls.at(-1)).toBe('clear')
    // The click that ends a drag does not toggle the toolbar.
    fireEvent.click(marker)
    expect(screen.getByRole('toolbar', { name: 'Alert controls' })).toBeTruthy()
  })

  it('Escape ends a drag without a change', () => {
    start()
    const { update } = mountMarkers([rule()])
    const marker = screen.getByLabelText(/^Alert: Price/)
    fireEvent.pointerDown(marker, { ...press, clientX: 400, clientY: 120 })
    fireEvent.pointerMove(marker, { ...press, buttons: 1, clientX: 400, clientY: 160 })
    frames()
    fireEvent.keyDown(window, { key: 'Escape' })
    fireEvent.pointerUp(marker, { ...press, clientX: 400, clientY: 160 })
    expect(update).not.toHaveBeenCalled()
  })
})
