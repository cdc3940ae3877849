import { act, render } from '@testing-library/react'
import { StrictMode, useState } from 'react'
import { describe, expect, it, vi } from 'vitest'
import type { ChartEngine } from './engine/ChartEngine'
import { timeframeRecord } from './engine/timeframes'
import { sampleChartData, type ChartFeed } from './feeds'
import { useChartEngines, useEngineData, useEngineSnapshot } from './hooks'

function flushMicrotasks() {
  return act(async () => {
    await Promise.resolve()
  })
}

describe('useChartEngines', () => {
  it('survives StrictMode, creates each engine once and disposes what leaves', async () => {
    const created = vi.fn()
    const seen = new Map<string, ChartEngine>()
    let setKeys: (k: string[]) => void = () => {}
    function Panes() {
      const [keys, set] = useState(['a', 'b'])
      setKeys = set
      const engineOf = useChartEngines(keys, created)
      for (const k of keys) seen.set(k, engineOf(k))
      return null
    }
    const view = render(
      <StrictMode>
        <Panes />
      </StrictMode>,
    )
    await flushMicrotasks()
    expect(created.mock.calls.map((c) => c[0])).toEqual(['a', 'b'])
    const a = seen.get('a')!
    const disposeA = vi.spyOn(a, 'dispose')
    const b = seen.get('b')!
    const disposeB = vi.spyOn(b, 'dispose')
    expect(disposeA).not.toHaveBeenCalled()
    act(() => setKeys(['b', 'c']))
    await flushMicrotasks()
    expect(disposeA).toHaveBeenCalledTimes(1)
    expect(disposeB).not.toHaveBeenCalled()
    expect(seen.get('b')).toBe(b)
    expect(created.mock.calls.map((c) => c[0])).toEqual(['a', 'b', 'c'])
    view.unmount()
    await flushMicrotasks()
    expect(disposeB).toHaveBeenCalledTimes(1)
  })
})

describe('useEngineData and useEngineSnapshot', () => {
  it('feeds on field changes only and re-renders on engine changes', async () => {
    let engine: ChartEngine | null = null
    let setFeed: (f: ChartFeed | null) => void = () => {}
    const snapshots: unknown[] = []
    function Pane() {
      const engineOf = useChartEngines(['p'])
      const e = engineOf('p')
      engine = e
      const [feed, set] = useState<ChartFeed | null>(null)
      setFeed = set
      useEngineData(e, feed)
      snapshots.push(useEngineSnapshot(e))
      return null
    }
    render(<Pane />)
    const setData = vi.spyOn(engine!, 'setData')
    const feed = sampleChartData('EURUSD', timeframeRecord('1h'))
    act(() => setFeed({ ...feed, bars: [] }))
    expect(setData).not.toHaveBeenCalled()
    act(() => setFeed(feed))
    expect(setData).toHaveBeenCalledTimes(1)
    expect(setData.mock.calls[0]![2]).toEqual({ bid: 1.08542, ask: 1.08551 })
    act(() => setFeed({ ...feed, context: { ...feed.context } }))
    expect(setData).toHaveBeenCalledTimes(1)
    act(() => setFeed({ ...feed, bid: null }))
    expect(setData).toHaveBeenCalledTimes(2)
    expect(setData.mock.calls[1]![2]).toBeNull()
    const before = snapshots.length
    act(() => engine!.setAutoscale(false))
    expect(snapshots.length).toBeGreaterThan(before)
    expect(snapshots.at(-1)).toMatchObject({ autoscale: false })
  })
})
