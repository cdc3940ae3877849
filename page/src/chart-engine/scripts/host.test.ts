import { afterEach, describe, expect, it, vi } from 'vitest'
import { ChartEngine } from '../engine/ChartEngine'
import { INDICATOR_SCRIPTS } from '../indicators'
import { createMemoryStorage, createToolNamespace, ENGINE_PATCHES, ENGINE_SCRIPTS } from './host'
import type { EngineScriptRecord, ScriptEnv } from './types'

afterEach(() => {
  localStorage.clear()
})

describe('engine script host', () => {
  it('lists the 43 scripts in their run order, then the three renderer replacements', () => {
    const names = ENGINE_SCRIPTS.map((s) => s.name)
    expect(names).toHaveLength(43)
    expect(new Set(names).size).toBe(43)
    expect(names.slice(0, 7)).toEqual([
      'candles.js',
      'icons.js',
      'icons-pro.js',
      'tools.js',
      'props.js',
      'indicators/ta.js',
      'indicators/registry.js',
    ])
    expect(names.slice(-3)).toEqual(['indicators/paint.js', 'render.js', 'chart-types.js'])
    expect(ENGINE_PATCHES.map((p) => p.name)).toEqual(['patchCalloutBorder', 'patchPositionTools', 'patchCycleTools'])
  })

  it('runs every built indicator script in its place in the list', () => {
    for (const built of INDICATOR_SCRIPTS) {
      expect(ENGINE_SCRIPTS.find((s) => s.name === built.name)?.install, built.name).toBe(built.install)
    }
    const engine = new ChartEngine()
    const rsi = engine.addIndicator('rsi')
    expect(rsi).not.toBeNull()
    expect(engine.indicatorTitle(rsi!)).toBe('RSI 14 close')
  })

  it('runs the installers in order against one isolated environment', () => {
    const seen: string[] = []
    let first: ScriptEnv | null = null
    const record = (name: string): EngineScriptRecord => ({
      name,
      install: (env) => {
        first ??= env
        expect(env).toBe(first)
        seen.push(name + ':' + String(env.window.QZ[name === 'b' ? 'a' : 'none']))
        env.window.QZ[name] = name.toUpperCase()
      },
    })
    const qz = createToolNamespace({ scripts: [record('a'), record('b')], patches: [record('p')] })
    expect(seen).toEqual(['a:undefined', 'b:A', 'p:undefined'])
    expect(qz).toMatchObject({ a: 'A', b: 'B', p: 'P', THEME: { spacing: 22, up: '#47b990' } })
    expect(first!.document.getElementById('chartTypeButton')).toBeNull()
  })

  it('wraps a failing script with its name', () => {
    const boom = (message: unknown): EngineScriptRecord => ({
      name: 'indicators/builtins-ma.js',
      install: () => {
        throw message
      },
    })
    expect(() => createToolNamespace({ scripts: [boom(new Error('Duplicate indicator id: rsi'))] })).toThrow(
      'shell4 indicators/builtins-ma.js: Duplicate indicator id: rsi',
    )
    expect(() => createToolNamespace({ scripts: [boom('plain text')] })).toThrow('shell4 indicators/builtins-ma.js: plain text')
  })

  it('reads the device pixel ratio at every access', () => {
    let dpr = 1
    let read = 0
    createToolNamespace({
      devicePixelRatio: () => dpr,
      scripts: [
        {
          name: 'x',
          install: (env) => {
            read = env.window.devicePixelRatio
            dpr = 0
            expect(env.window.devicePixelRatio).toBe(1)
            dpr = 2.5
            expect(env.window.devicePixelRatio).toBe(2.5)
          },
        },
      ],
    })
    expect(read).toBe(1)
  })

  it('keeps memory storage per namespace and out of the page storage', () => {
    const a = createMemoryStorage()
    a.setItem('k', 5)
    expect(a.getItem('k')).toBe('5')
    a.removeItem('k')
    expect(a.getItem('k')).toBeNull()
    expect(a.getItem('__proto__')).toBeNull()
    const setItem = vi.spyOn(Storage.prototype, 'setItem')
    const one = new ChartEngine()
    const two = new ChartEngine()
    expect(one.qz).not.toBe(two.qz)
    one.setChartType('heikin')
    expect(one.getSnapshot().chartType).toBe('heikin')
    expect(two.getSnapshot().chartType).toBe('candles')
    expect(setItem).not.toHaveBeenCalled()
    expect(localStorage.length).toBe(0)
    setItem.mockRestore()
  })
})
