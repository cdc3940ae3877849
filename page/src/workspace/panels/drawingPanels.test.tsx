import { fireEvent, render, screen } from '@testing-library/react'
import { describe, expect, it, vi } from 'vitest'
import type { ChartEngine, EngineSnapshot } from '../../chart-engine/index'
import { LocaleContext } from '../../i18n/context'
import { makeLocale } from '../../i18n/locale'
import { DrawingSettingsDialog } from './DrawingSettingsDialog'
import { drawingTabs, gannRatio, openingTab, stylePanelKind } from './drawingModel'
import { genericRows } from './genericPanel'

describe('drawing model', () => {
  it.each([
    [0.25, '1/4'],
    [0.125, '1/8'],
    [1, '1/1'],
    [1.5, '1.5/1'],
    [3, '3/1'],
    [2.12345, '2.123/1'],
  ])('Gann ratio of %s reads %s', (c, want) => {
    expect(gannRatio(c)).toBe(want)
  })

  const textProps = { textAlign: 'center', textPosition: 'top', fontsize: 12 }
  it.each([
    ['regression trend has Inputs', 'LineToolRegressionTrend', {}, false, true, ['inputs', 'style', 'coords', 'visibility']],
    ['text needs the editable type and both alignments', 'LineToolText', textProps, true, true, ['style', 'text', 'coords', 'visibility']],
    ['no text without alignment keys', 'LineToolText', { fontsize: 12 }, true, true, ['style', 'coords', 'visibility']],
    ['a tool target has no coordinates', 'LineToolTrendLine', {}, false, false, ['style', 'visibility']],
  ])('%s', (_case, type, props, editable, coords, want) => {
    expect(drawingTabs(type, props, editable, coords)).toEqual(want)
  })

  it('opens the requested, else the remembered, else the tool\'s tab; one that does not apply opens Style', () => {
    expect(openingTab('LineToolRegressionTrend', ['inputs', 'style', 'visibility'], undefined, null)).toBe('inputs')
    expect(openingTab('LineToolTrendLine', ['style', 'visibility'], undefined, 'coords')).toBe('style')
    expect(openingTab('LineToolTrendLine', ['style', 'visibility'], undefined, 'visibility')).toBe('visibility')
    expect(openingTab('LineToolText', ['style', 'text'], 'text', 'style')).toBe('text')
  })

  it.each([
    ['LineToolRegressionTrend', {}, 'regression'],
    ['LineToolPitchfork', { levels: [{ coeff: 0.5, color: '#fff', visible: true, width: 1 }] }, 'pitchfork'],
    ['LineToolPitchfork', { levels: [{ coeff: 0.5, color: '#fff', visible: true }] }, 'generic'],
    ['LineToolRay', {}, 'trend'],
    ['LineToolParallelChannel', { levels: [] }, 'generic'],
    ['LineToolFibWedge', {}, 'fib'],
    ['LineToolRectangle', {}, 'generic'],
  ])('%s with %j shows the %s panel', (type, props, want) => {
    expect(stylePanelKind(type, props)).toBe(want)
  })

  it.each([
    ['full line', { linecolor: '#2962ff', linewidth: 2, linestyle: 0 }, ['line:line']],
    ['width and style apart', { linewidth: 2, linestyle: 1 }, ['widthSelect:', 'segments:lineStyle']],
    [
      'fill, background and its opacity, then flags',
      { linecolor: '#111111', linewidth: 1, linestyle: 0, fillBackground: true, backgroundColor: '#222222', backgroundAlpha: 20, showPrice: true },
      ['line:line', 'switch:background', 'row:background', 'heading:options', 'check:showPrice'],
    ],
    [
      'levels without widths give the simple list',
      { levels: [{ coeff: 1, color: '#ffffff', visible: true }] },
      ['heading:levels', 'levelGrid:'],
    ],
    ['both extends become one multi-select', { extendLeft: false, extendRight: true }, ['multi:extend']],
  ])('generic rows: %s', (_case, props, want) => {
    const rows = genericRows('LineToolSomething', props).map((r) => r.k + ':' + ('label' in r && typeof r.label === 'string' ? r.label : ''))
    expect(rows).toEqual(want)
  })
})

function fakeEngine(type: string, props: Record<string, unknown>, locked = false) {
  const writes: Record<string, unknown>[] = []
  const engine = {
    qz: { EDITABLE_TEXT_TOOLS: new Set<string>(), FACTORY: { [type]: props }, toolById: () => ({ title: 'Channel' }) },
    drawingInfo: () => ({ id: 7, type, title: 'Parallel channel', props, text: null, locked }),
    drawingCoords: () => null,
    setDrawingProps: vi.fn((_id: number, patch: Record<string, unknown>) => {
      writes.push(patch)
      return true
    }),
    endCoordEdit: vi.fn(),
    resetDrawingProps: vi.fn(),
  }
  return { engine: engine as unknown as ChartEngine, writes }
}

function renderDialog(engine: ChartEngine) {
  const host = document.createElement('div')
  host.className = 'kvw-shell'
  document.body.appendChild(host)
  const snapshot = { locked: false } as unknown as EngineSnapshot
  return render(
    <LocaleContext.Provider value={makeLocale('en')}>
      <DrawingSettingsDialog
        engine={engine}
        snapshot={snapshot}
        target={{ kind: 'drawing', id: 7, type: 'LineToolParallelChannel' }}
        anchor={{ left: 0, top: 0, width: 800, limit: 600 }}
        owner={null}
        host={host}
        favorites={['1h']}
        onClose={() => {}}
      />
    </LocaleContext.Provider>,
  )
}

const CHANNEL = {
  linecolor: '#2962ff',
  linewidth: 2,
  linestyle: 0,
  fillBackground: true,
  backgroundColor: 'rgba(41, 98, 255, 0.2)',
  extendLeft: false,
  extendRight: false,
  levels: [
    { coeff: 0, color: '#2962ff', visible: true, width: 2, style: 0 },
    { coeff: 0.5, color: '#2962ff', visible: true, width: 1, style: 2 },
    { coeff: 1, color: '#2962ff', visible: true, width: 2, style: 0 },
  ],
}

describe('channel panel against a fake engine', () => {
  it('keeps the 0 and 1 levels fixed and writes one changed level as the whole list', () => {
    const { engine, writes } = fakeEngine('LineToolParallelChannel', CHANNEL)
    renderDialog(engine)
    const boxes = screen.getAllByRole('checkbox', { name: /^Show level/ })
    expect(boxes.map((b) => b.getAttribute('aria-label'))).toEqual(['Show level 0.5'])
    fireEvent.click(boxes[0]!)
    expect(writes).toHaveLength(1)
    const levels = writes[0]!.levels as { visible: boolean }[]
    expect(levels.map((l) => l.visible)).toEqual([true, false, true])
    fireEvent.click(screen.getByRole('switch', { name: 'Background' }))
    expect(writes[1]).toEqual({ fillBackground: false })
  })

  it('shows a locked drawing with the warning and only disabled controls', () => {
    const { engine, writes } = fakeEngine('LineToolParallelChannel', CHANNEL, true)
    renderDialog(engine)
    screen.getByText('This drawing is locked. Unlock it to change its settings.')
    expect(screen.getByRole('switch', { name: 'Background' })).toHaveProperty('disabled', true)
    expect(screen.getByRole('button', { name: 'Reset' })).toHaveProperty('disabled', true)
    fireEvent.click(screen.getByRole('tab', { name: 'Visibility' }))
    expect(screen.getByRole('checkbox', { name: 'All TimeFrame' })).toHaveProperty('disabled', true)
    expect(writes).toHaveLength(0)
  })
})
