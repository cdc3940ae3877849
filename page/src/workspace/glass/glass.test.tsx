import { cleanup, render } from '@testing-library/react'
import { useRef } from 'react'
import { displacementScale } from '../../chart-engine/index'
import { GlassRim, rimStops } from './GlassRim'
import { glassMenuShape, glassPanelGeometry, pathNumber } from './shape'
import { TIMEFRAME_GLASS, useGlassFilter } from './useGlassFilter'

afterEach(() => {
  cleanup()
  vi.restoreAllMocks()
})

describe('the notched outline', () => {
  it('follows the worked example', () => {
    // c = 15, l = 21, p = 13, m = √360, k = 15/23, g = m·k, y1 = 15 + 13·k
    expect(glassMenuShape(216, 200, 36, 72, 30, 108)).toBe(
      'M 0 54 A 18 18 0 0 1 18 36 L 68.026 36 A 8 8 0 0 0 74.626 23.478 A 15 15 0 0 1 87 0 L 129 0 ' +
        'A 15 15 0 0 1 141.374 23.478 A 8 8 0 0 0 147.974 36 L 198 36 A 18 18 0 0 1 216 54 L 216 218 ' +
        'A 18 18 0 0 1 198 236 L 18 236 A 18 18 0 0 1 0 218 Z',
    )
  })

  it('writes numbers with at most three decimals and no trailing zeros', () => {
    expect([1.23456, 2.5, 3, -0.0001, 1e-7, 10.1005].map(pathNumber)).toEqual(['1.235', '2.5', '3', '0', '0', '10.101'])
  })

  it('has no straight top when the pill is a circle', () => {
    expect(glassMenuShape(216, 100, 36, 20, 30, 108)).toContain('A 15 15 0 0 1 108 0 L 108 0 A 15 15')
  })
})

describe('the glass drop-down panel', () => {
  it('stays 8 px inside a narrow shell and moves its notch toward the handle, within range', () => {
    const g = glassPanelGeometry({ width: 300, height: 400 }, { cx: 280, cy: 20, width: 30, height: 24 }, 300)
    expect(g).toMatchObject({ left: 76, haloX: 169, pillW: 38, pillH: 26, top: 32, boxTop: 7, h: 300, H: 332 })
    expect(g.sx0).toBeCloseTo(30 / 216)
    expect(g.sy0).toBeCloseTo(24 / 332)
    expect(g.d).toBe(glassMenuShape(216, 300, 32, 38, 26, 169))
    // Near the left edge the notch moves the other way.
    const left = glassPanelGeometry({ width: 300, height: 400 }, { cx: 10, cy: 20, width: 30, height: 24 }, 300)
    expect([left.left, left.haloX]).toEqual([8, 47])
  })

  it('is centred on the handle where there is room', () => {
    const g = glassPanelGeometry({ width: 1000, height: 700 }, { cx: 500, cy: 30, width: 34, height: 28 }, 260)
    expect([g.left, g.haloX, g.h]).toEqual([392, 108, 260])
  })

  it('is at least 120 px tall with little room below, even beyond the shell', () => {
    const g = glassPanelGeometry({ width: 600, height: 150 }, { cx: 300, cy: 20, width: 30, height: 24 }, 300)
    expect([g.h, g.H]).toEqual([120, 152])
    const roomy = glassPanelGeometry({ width: 600, height: 500 }, { cx: 300, cy: 20, width: 30, height: 24 }, 300)
    expect(roomy.h).toBe(300)
    const limited = glassPanelGeometry({ width: 600, height: 300 }, { cx: 300, cy: 20, width: 30, height: 24 }, 300)
    expect(limited.h).toBe(300 - 7 - 32 - 12)
  })
})

describe('the rim', () => {
  it.each([
    [332, ['0', '0.2229', '0.4849', '1']],
    [100, ['0', '0.5', '0.8', '1']],
    [161, ['0', '0.4596', '0.8', '1']],
  ])('places the gradient stops for a panel %i px tall', (H, offsets) => {
    expect(rimStops(H).map(([o]) => o)).toEqual(offsets)
    expect(rimStops(H).map(([, a]) => a)).toEqual([0.4, 0.12, 0.06, 0.15])
  })

  it('draws shadow and dark edge through the outside mask and the light rim clipped inside', () => {
    const { container } = render(
      <svg>
        <GlassRim id="tf:menu" d="M0 0Z" width={216} H={200} />
      </svg>,
    )
    const q = (s: string) => container.querySelector(s)!
    expect(q('mask').getAttribute('id')).toBe('tfmenu-out')
    expect([q('mask').getAttribute('x'), q('mask').getAttribute('width'), q('mask').getAttribute('height')]).toEqual(['-30', '276', '260'])
    expect(q('g').getAttribute('mask')).toBe('url(#tfmenu-out)')
    expect(q('g path').getAttribute('filter')).toBe('url(#tfmenu-shadow)')
    expect(q('g path:nth-child(2)').getAttribute('stroke-opacity')).toBe('0.32')
    const rim = container.querySelector(':scope svg > path')!
    expect([rim.getAttribute('stroke'), rim.getAttribute('clip-path')]).toEqual(['url(#tfmenu-rim)', 'url(#tfmenu-clip)'])
    expect([...container.querySelectorAll('feDropShadow')].map((f) => [f.getAttribute('dy'), f.getAttribute('stdDeviation')])).toEqual([
      ['2', '2'],
      ['10', '8'],
    ])
  })
})

describe('the glass filter', () => {
  function Lens({ id, show = true }: { id: string; show?: boolean }) {
    const el = useRef<HTMLDivElement | null>(null)
    const holder = useRef<SVGSVGElement | null>(null)
    const light = useGlassFilter(el, holder, TIMEFRAME_GLASS, id)
    return (
      <>
        <svg ref={holder} />
        {show && <div ref={el} data-testid="lens" data-light={light ?? ''} />}
      </>
    )
  }
  const sized = (w: number, h: number) => {
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(w)
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(h)
  }
  const canvas = () => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
      () =>
        ({
          createImageData: (w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }),
          putImageData: () => {},
        }) as unknown as CanvasRenderingContext2D,
    )
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/png;base64,AAAA')
  }

  it('installs a filter under a CSS-safe id and hands back the highlight image, removing both on unmount', () => {
    sized(64, 28)
    canvas()
    const { container, getByTestId, unmount } = render(<Lens id="thumb:«1»" />)
    const filter = container.querySelector('filter')!
    expect(filter.id).toBe('thumb1')
    expect(filter.getAttribute('color-interpolation-filters')).toBe('sRGB')
    expect(filter.querySelector('feImage')!.getAttribute('preserveAspectRatio')).toBe('none')
    expect(Number(filter.querySelector('feDisplacementMap')!.getAttribute('scale'))).toBeCloseTo(displacementScale(9, 0.55))
    expect(filter.querySelector('feColorMatrix')!.getAttribute('values')).toBe('1.12')
    const lens = getByTestId('lens')
    expect(lens.style.getPropertyValue('backdrop-filter')).toBe('url("#thumb1")')
    expect(lens.dataset.light).toBe('data:image/png;base64,AAAA')
    const holder = container.querySelector('svg')!
    unmount()
    expect(holder.querySelector('filter')).toBeNull()
    expect(lens.style.getPropertyValue('backdrop-filter')).toBe('')
  })

  it('does nothing without a canvas that can draw, or below 2 by 2 px', () => {
    sized(64, 28)
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null)
    const first = render(<Lens id="a" />)
    expect(first.container.querySelector('filter')).toBeNull()
    expect(first.getByTestId('lens').dataset.light).toBe('')
    first.unmount()
    vi.restoreAllMocks()
    sized(1, 28)
    canvas()
    const second = render(<Lens id="b" />)
    expect(second.container.querySelector('filter')).toBeNull()
  })
})
