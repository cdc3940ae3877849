import { cleanup, fireEvent, render, screen } from '@testing-library/react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { ChartEngine } from '../../chart-engine/index'
import { context, hourly } from '../../chart-engine/testing/harness'
import { memoryStorage, type PageStorage } from '../../frame/storage'
import { ChartTemplateMenu } from './ChartTemplateMenu'
import { MAX_CHART_TEMPLATES, TEMPLATES_KEY, createTemplateLibraryStore, libraryText, readTemplateLibrary, saveChartTemplate, EMPTY_LIBRARY } from './library'

afterEach(cleanup)

function fullLibrary(): string {
  let lib = EMPTY_LIBRARY
  for (let i = 0; i < MAX_CHART_TEMPLATES; i++) lib = saveChartTemplate(lib, 'T' + i, {})
  return libraryText(lib)
}

function saveThrough(storage: PageStorage, name: string) {
  const engine = new ChartEngine()
  engine.setData(context(), hourly(30), null)
  const store = createTemplateLibraryStore(storage, false)
  const notify = vi.fn()
  const onCurrent = vi.fn()
  render(
    <div className="kvw-shell">
      <ChartTemplateMenu engine={engine} current={null} onCurrent={onCurrent} notify={notify} store={store} />
    </div>,
  )
  fireEvent.click(screen.getByRole('button', { name: 'Template' }))
  fireEvent.click(screen.getByRole('menuitem', { name: 'Save as template…' }))
  const field = screen.getByPlaceholderText('Template name')
  fireEvent.change(field, { target: { value: name } })
  fireEvent.submit(field.closest('form')!)
  return { notify, onCurrent, store }
}

describe('applying a chart template', () => {
  it('names what is not available here after the applied notice', () => {
    const lib = saveChartTemplate(EMPTY_LIBRARY, 'Old', { chartType: 'gone', indicators: [{ id: 'rsi' }, { id: 'retired' }] })
    const storage = memoryStorage({ [TEMPLATES_KEY]: libraryText(lib) })
    const engine = new ChartEngine()
    engine.setData(context(), hourly(30), null)
    const notify = vi.fn()
    render(
      <div className="kvw-shell">
        <ChartTemplateMenu engine={engine} current={null} onCurrent={() => {}} notify={notify} store={createTemplateLibraryStore(storage, false)} />
      </div>,
    )
    fireEvent.click(screen.getByRole('button', { name: 'Template' }))
    fireEvent.click(screen.getByRole('menuitem', { name: 'Old' }))
    expect(notify).toHaveBeenCalledWith('Applied template "Old" · Not available here: retired, gone')
    expect(engine.getSnapshot().indicators.map((i) => i.id)).toEqual(['rsi'])
  })
})

describe('saving a chart template', () => {
  it('says "Saved template" only for a save the library kept and stored', () => {
    const storage = memoryStorage()
    const { notify, onCurrent } = saveThrough(storage, 'Swing')
    expect(notify).toHaveBeenCalledWith('Saved template "Swing"')
    expect(onCurrent).toHaveBeenCalledWith('Swing')
    expect(readTemplateLibrary(storage.getItem(TEMPLATES_KEY)).chart.map((t) => t.name)).toEqual(['Swing'])
  })

  it('tells why when the list already holds 50 templates, and stores nothing', () => {
    const storage = memoryStorage({ [TEMPLATES_KEY]: fullLibrary() })
    const { notify, onCurrent } = saveThrough(storage, 'One more')
    expect(notify.mock.calls).toEqual([['Not saved: 50 templates is the most a list can hold']])
    expect(onCurrent).not.toHaveBeenCalled()
    expect(readTemplateLibrary(storage.getItem(TEMPLATES_KEY)).chart.length).toBe(50)
  })

  it('tells a refused write apart from a saved one', () => {
    const storage = memoryStorage()
    storage.setItem = () => {
      throw new Error('QuotaExceededError')
    }
    const { notify } = saveThrough(storage, 'Swing')
    expect(notify.mock.calls).toEqual([['Could not save: storage is full or unavailable']])
  })
})
