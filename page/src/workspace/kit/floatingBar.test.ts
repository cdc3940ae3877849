import { memoryStorage } from '../../frame/storage'
import {
  FLOAT_POSITION_KEY,
  createFloatPositionStore,
  defaultFloatPosition,
  floatBounds,
  parseFloatPosition,
} from './floatingBar'

describe('stored toolbar position', () => {
  it.each([
    ['{"v":1,"x":120,"y":48}', { x: 120, y: 48 }],
    ['{"v":1,"x":-100000,"y":100000}', { x: -100000, y: 100000 }],
    ['{"v":1,"x":12.5,"y":3}', { x: 12.5, y: 3 }],
    ['{"v":2,"x":120,"y":48}', null],
    ['{"v":1,"x":150000,"y":48}', null],
    ['{"v":1,"x":"120","y":48}', null],
    ['{"v":1,"x":120}', null],
    ['{"x":120,"y":48}', null],
    ['{}', null],
    ['[1,120,48]', null],
    ['null', null],
    ['not json', null],
  ])('%s reads as %o', (text, expected) => {
    let value: unknown
    try {
      value = JSON.parse(text)
    } catch {
      value = undefined
    }
    expect(parseFloatPosition(value)).toEqual(expected)
  })

  it('caches the first read and every save, and writes whole pixels', () => {
    const storage = memoryStorage({ [FLOAT_POSITION_KEY]: '{"v":1,"x":10,"y":20}' })
    const store = createFloatPositionStore(storage)
    expect(store.get()).toEqual({ x: 10, y: 20 })
    // Another window's write is not followed until reload.
    storage.setItem(FLOAT_POSITION_KEY, '{"v":1,"x":99,"y":99}')
    expect(store.get()).toEqual({ x: 10, y: 20 })
    store.save({ x: 33.6, y: 40.2 })
    expect(store.get()).toEqual({ x: 34, y: 40 })
    expect(storage.getItem(FLOAT_POSITION_KEY)).toBe('{"v":1,"x":34,"y":40}')
  })

  it('keeps its position for the session when the storage refuses', () => {
    const storage = memoryStorage()
    storage.setItem = () => {
      throw new Error('full')
    }
    const store = createFloatPositionStore(storage)
    store.save({ x: 5, y: 6 })
    expect(store.get()).toEqual({ x: 5, y: 6 })
  })
})

describe('floating bar layout', () => {
  const container = { width: 900, height: 500 }
  const bar = { width: 300, height: 36 }

  it('keeps the bar 8 px inside, below the tab strip', () => {
    expect(floatBounds(container, bar, null)).toEqual({ minX: 8, maxX: 592, minY: 8, maxY: 456 })
    expect(floatBounds(container, bar, 30).minY).toBe(30)
    expect(floatBounds(container, bar, -40).minY).toBe(8)
    expect(floatBounds({ width: 200, height: 20 }, bar, null)).toEqual({ minX: 8, maxX: 8, minY: 8, maxY: 8 })
  })

  it('starts centred, 12 px below the chart toolbar or 8 from the top', () => {
    const b = floatBounds(container, bar, null)
    expect(defaultFloatPosition(container, bar, 40, b)).toEqual({ x: 300, y: 52 })
    expect(defaultFloatPosition(container, bar, null, b)).toEqual({ x: 300, y: 8 })
    // A toolbar above the pane area leaves the bar at the top bound.
    expect(defaultFloatPosition(container, bar, -60, b)).toEqual({ x: 300, y: 8 })
  })
})
