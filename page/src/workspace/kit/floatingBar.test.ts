import { memoryStorage } from '../../frame/storage'
import {
  FLOAT_POSITION_KEY,
  clearOfBoxes,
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

describe('keeping a floating bar clear of the order bar and its results', () => {
  const bar = { width: 280, height: 36 }
  const bounds = floatBounds({ width: 1000, height: 600 }, bar, null)
  // The order bar along the top right and a result hanging below its end.
  const orderBar = { left: 400, top: 10, width: 560, height: 44 }
  const result = { left: 620, top: 60, width: 340, height: 70 }
  const box = (left: number, top: number, width: number, height: number) => ({ left, top, width, height })

  it.each([
    ['a bar that covers nothing stays', { x: 40, y: 70 }, [orderBar, result], { x: 40, y: 70 }],
    ['a bar touching the order bar edge to edge stays', { x: 120, y: 10 }, [orderBar], { x: 120, y: 10 }],
    ['on the order bar it goes 8 px below it', { x: 360, y: 20 }, [orderBar], { x: 360, y: 62 }],
    ['below the order bar lies a result: it goes below that too', { x: 500, y: 20 }, [orderBar, result], { x: 500, y: 138 }],
    ['an empty results list counts for nothing', { x: 500, y: 20 }, [orderBar, box(620, 60, 340, 0)], { x: 500, y: 62 }],
    ['without room below it goes above', { x: 300, y: 520 }, [box(200, 500, 600, 92)], { x: 300, y: 456 }],
    ['when beside is nearer than below it goes beside', { x: 100, y: 100 }, [box(300, 40, 200, 400)], { x: 12, y: 100 }],
    ['with no clear place inside the bounds it stays', { x: 300, y: 100 }, [box(0, 0, 1000, 600)], { x: 300, y: 100 }],
  ])('%s', (_name, position, boxes, expected) => {
    const p = clearOfBoxes(position, bar, boxes, bounds)
    expect(p).toEqual(expected)
    // Wherever it goes, it stays inside its bounds.
    expect(p.x >= bounds.minX && p.x <= bounds.maxX && p.y >= bounds.minY && p.y <= bounds.maxY).toBe(true)
  })
})
