import { createHash } from 'node:crypto'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createHarness, context, hourly } from '../testing/harness'
import { bendProfile, buildLiquidGlassMaps, displacementScale, railDrawerPath } from './glass'
import { clampPoint, dockTarget, floatBounds, parseFloatState, snapCandidates, snapPoint } from './floating'
import { MARKUP_MISSING, mountToolRail, prefixRailSources } from './railHost'
import {
  createRailStorage,
  DEFAULT_FAVORITE_TOOLS,
  FAVORITE_TOOLS_KEY,
  favoriteSeed,
  readLastTools,
} from './railStorage'

describe('glass lens', () => {
  it('bends most at the edge and not at all inside the bezel', () => {
    expect(bendProfile(0)).toBeCloseTo(1, 9)
    expect(bendProfile(1)).toBe(0)
    expect(bendProfile(2)).toBe(0)
    expect(bendProfile(0.5)).toBeGreaterThan(0)
    expect(bendProfile(0.5)).toBeLessThan(bendProfile(0.2))
    expect(displacementScale(10, 0.6)).toBeCloseTo((10 * 0.6 * 255) / 127, 12)
  })

  it('maps a pill: neutral in the middle, pushed inwards at the top and bottom edges, lit along the edge', () => {
    const m = buildLiquidGlassMaps(40, 20, { bezelRatio: 0.3, specularStrength: 0.85 })
    expect(m.bezel).toBe(6)
    const px = (x: number, y: number) => [...m.displacement.slice((y * 40 + x) * 4, (y * 40 + x) * 4 + 4)]
    expect(px(20, 10)).toEqual([128, 128, 128, 255])
    // On the centre line the normal points straight up (top row) or down (bottom row).
    expect(px(20, 0)[0]).toBe(128)
    expect(px(20, 0)[1]).toBeGreaterThan(128)
    expect(px(20, 19)[1]).toBeLessThan(128)
    expect(m.specular[(0 * 40 + 20) * 4 + 3]).toBeGreaterThan(m.specular[(10 * 40 + 20) * 4 + 3]!)
    expect([...m.specular.slice((10 * 40 + 20) * 4, (10 * 40 + 20) * 4 + 4)]).toEqual([255, 255, 255, 0])
    // The left end bends right, and the top edge, facing the light, shines more than the bottom.
    expect(px(0, 10)[0]).toBeGreaterThan(128)
    expect(m.specular[(0 * 40 + 19) * 4 + 3]).toBeGreaterThan(m.specular[(19 * 40 + 20) * 4 + 3]!)
    const one = buildLiquidGlassMaps(1, 1)
    expect([...one.displacement]).toEqual([128, 128, 128, 255])
    for (const [w, h] of [
      [2, 1],
      [1, 3],
      [2, 2],
    ] as const) {
      const tiny = buildLiquidGlassMaps(w, h)
      expect([tiny.displacement.length, tiny.specular.length]).toEqual([w * h * 4, w * h * 4])
    }
  })

  // Every byte of the maps is what the glass looks like: pinned for the rail dot, the timeframe
  // thumb, a pill, a tiny element, other glass and a square-cornered rectangle.
  it.each([
    [34, 34, { bezelRatio: 0.3, specularStrength: 0.85 }, '864ff1e8773ccae0'],
    [38, 24, { bezelRatio: 0.32, specularStrength: 0.8 }, '64e9d445a603d42c'],
    [64, 28, { bezelRatio: 0.32, specularStrength: 0.8 }, 'f391d883d7fb741a'],
    [40, 20, {}, 'f283cc07f134a987'],
    [7, 3, { specularStrength: 0.65 }, 'b10d69af0edf895b'],
    [120, 36, { bezelRatio: 0.25, specularStrength: 1, refractiveIndex: 1.33 }, '3b557266af52aa17'],
    [50, 30, { bezel: 5, radius: 0, specularStrength: 0.65 }, 'd3af95ab588c2656'],
  ])('draws the %i by %i maps byte for byte as before (%o)', (w, h, options, digest) => {
    const m = buildLiquidGlassMaps(w, h, options)
    expect(createHash('sha256').update(m.displacement).update(m.specular).digest('hex').slice(0, 16)).toBe(digest)
  })

  it.each([
    [() => buildLiquidGlassMaps(0, 10), 'width and height must be whole numbers of at least 1 px'],
    [() => buildLiquidGlassMaps(10.5, 10), 'width and height must be whole numbers of at least 1 px'],
    [() => buildLiquidGlassMaps(5, Number.NaN), 'width and height must be whole numbers of at least 1 px'],
    [() => buildLiquidGlassMaps(10, 10, { bezel: 0 }), 'bezel must be a positive number'],
    [() => buildLiquidGlassMaps(10, 10, { bezel: Number.POSITIVE_INFINITY }), 'bezel must be a positive number'],
    [() => buildLiquidGlassMaps(10, 10, { radius: -1 }), 'radius must be zero or positive'],
    [() => buildLiquidGlassMaps(10, 10, { radius: Number.NaN }), 'radius must be zero or positive'],
    [() => buildLiquidGlassMaps(10, 10, { refractiveIndex: 1 }), 'refractiveIndex must be greater than 1'],
    [() => buildLiquidGlassMaps(10, 10, { specularStrength: 1.5 }), 'specularStrength must be between 0 and 1'],
    [() => buildLiquidGlassMaps(10, 10, { light: [0, 0] }), 'light must be a non-zero direction'],
    [() => bendProfile(Number.NaN), 'x must be a finite number'],
    [() => bendProfile(0.5, 0.9), 'refractiveIndex must be greater than 1'],
  ])('refuses bad input with a range error (%#)', (make, message) => {
    expect(make).toThrow(RangeError)
    expect(make).toThrow(message)
  })
})

describe('drawer outline', () => {
  it('joins a halo around the toggle to the rail capsule', () => {
    const o = railDrawerPath({ w: 40, h: 500, gap: 8, toolbarH: 48, toggleW: 32, top: 0 })
    expect(o.haloR).toBe(22)
    expect(o.width).toBe(44)
    expect(o.above).toBe(24 + 8 + 22)
    expect(o.height).toBe(o.above + 500)
    expect(o.sx0).toBe(32 / 40)
    expect(o.sy0).toBeCloseTo(15.5 / (24 + 8 + 0 + 500), 12)
    expect(o.d.startsWith('M ')).toBe(true)
    expect(o.d.match(/A /g)).toHaveLength(6)
    // Every number of the path has at most three decimals.
    for (const n of o.d.match(/-?\d+(\.\d+)?/g)!) expect(n.split('.')[1]?.length ?? 0).toBeLessThanOrEqual(3)
  })

  it('caps the halo radius at 26 and uses the defaults without CSS values', () => {
    const o = railDrawerPath({ w: 60, h: 300 })
    expect(o.haloR).toBe(26)
    expect(o.width).toBe(60)
    expect(o.above).toBe(24 + 8 + 26)
    expect(o.sx0).toBe(32 / 60)
  })
})

describe('floating bars', () => {
  it('reads saved states and keeps bars 8 px inside the shell', () => {
    expect(parseFloatState('{"x":10,"y":20}')).toEqual({ x: 10, y: 20 })
    expect(parseFloatState('{"docked":true}')).toEqual({ docked: true })
    for (const bad of ['{"x":1}', '[1,2]', 'null', 'nope', '{"docked":1}', '{"x":"1","y":2}']) expect(parseFloatState(bad)).toBeNull()
    const b = floatBounds(400, 300, 100, 40)
    expect(b).toEqual({ minX: 8, maxX: 292, minY: 8, maxY: 252 })
    expect(clampPoint({ x: -5, y: 999.6 }, b)).toEqual({ x: 8, y: 252 })
    expect(floatBounds(50, 20, 100, 40)).toEqual({ minX: 8, maxX: 8, minY: 8, maxY: 8 })
  })

  const scene = {
    toolbar: { x: 0, y: 0, w: 800, h: 48 },
    chart: { x: 50, y: 60, w: 700, h: 500 },
    others: [{ x: 300, y: 100, w: 120, h: 30 }],
  }

  it.each([
    // pointer place, snapped place
    [{ x: 240, y: 58 }, { x: 240, y: 54 }],
    [{ x: 62, y: 200 }, { x: 58, y: 200 }],
    [{ x: 190, y: 105 }, { x: 194, y: 100 }],
    [{ x: 430, y: 98 }, { x: 426, y: 100 }],
    [{ x: 200, y: 300 }, { x: 200, y: 300 }],
  ])('snaps a bar at %j to %j', (p, want) => {
    const r = snapPoint(p, snapCandidates(p, 100, 30, scene))
    expect(r.point).toEqual(want)
    expect(r.snapped).toBe(want.x !== p.x || want.y !== p.y)
  })

  it('docks only within reach under the toolbar and with room in its start section', () => {
    const tb = { x: 0, y: 0, w: 800, h: 48 }
    expect(dockTarget(70, 100, tb, 120)).toBe(true)
    expect(dockTarget(77, 100, tb, 120)).toBe(false)
    expect(dockTarget(60, 100, tb, 111)).toBe(false)
    expect(dockTarget(60, 100, null, 500)).toBe(false)
  })
})

describe('rail storage', () => {
  function failingStorage() {
    const fail = () => {
      throw new Error('denied')
    }
    return { length: 0, key: () => null, getItem: fail, setItem: fail, removeItem: fail }
  }

  it('keeps the scripts’ keys under "qzShell4." and takes over in memory when storage fails', () => {
    const page = new Map<string, string>()
    const storage = { length: 0, key: () => null, getItem: (k: string) => page.get(k) ?? null, setItem: (k: string, v: string) => void page.set(k, v), removeItem: (k: string) => void page.delete(k) }
    const memory = new Map<string, string>()
    const s = createRailStorage(storage, memory, () => ({ tools: [], visible: true }))
    s.setItem('qzReplica.lastTools', '{}')
    expect([...page.keys()]).toEqual(['qzShell4.lastTools'])
    const broken = createRailStorage(failingStorage(), memory, () => ({ tools: ['LineToolRay'], visible: false }))
    broken.setItem('qzReplica.favBarPos', '{"docked":true}')
    expect(broken.getItem('qzReplica.favBarPos')).toBe('{"docked":true}')
    expect(memory.get('qzShell4.favBarPos')).toBe('{"docked":true}')
    // Missing favourites come from the seed.
    expect(broken.getItem('qzReplica.favorites')).toBe('["LineToolRay"]')
    expect(broken.getItem('qzReplica.favBarVisible')).toBe('false')
    expect(broken.getItem('qzReplica.other')).toBeNull()
  })

  it.each([
    [undefined, DEFAULT_FAVORITE_TOOLS, true],
    [{ version: 2, tools: ['LineToolRay'] }, DEFAULT_FAVORITE_TOOLS, true],
    [{ version: 1, tools: ['LineToolRay', 'LineToolRay', 'LineToolEmoji', 'Nope', 7, 'LineToolArc'], visible: false }, ['LineToolRay', 'LineToolArc'], false],
    [{ version: 1, tools: Array(30).fill(0).map((_, k) => ['LineToolRay', 'LineToolArc', 'LineToolPath'][k % 3]) }, ['LineToolRay', 'LineToolArc', 'LineToolPath'], true],
  ])('seeds favourites from %j', (record, tools, visible) => {
    expect(favoriteSeed(record)).toEqual({ tools, visible })
  })

  it('caps the seed at 24 tools', () => {
    const ids = ['TrendLine', 'Ray', 'InfoLine', 'Extended', 'TrendAngle', 'HorzLine', 'HorzRay', 'VertLine', 'CrossLine', 'ParallelChannel', 'RegressionTrend', 'FlatBottom', 'DisjointAngle', 'Pitchfork', 'SchiffPitchfork2', 'SchiffPitchfork', 'InsidePitchfork', 'FibRetracement', 'FibChannel', 'FibTimeZone', 'GannFan', 'GannSquare', 'Arc', 'Path', 'Circle', 'Ellipse'].map((n) => 'LineTool' + n)
    expect(favoriteSeed({ version: 1, tools: ids }).tools).toEqual(ids.slice(0, 24))
  })

  it.each([
    ['{"linetool-group-trend-line":"LineToolRay","x":"LineToolNope","y":5}', { 'linetool-group-trend-line': 'LineToolRay' }],
    ['"LineToolRay"', {}],
    ['[1,2]', {}],
    ['not json', {}],
    [null, {}],
  ])('reads last tools %s as %j', (text, want) => {
    expect({ ...readLastTools(text) }).toEqual(want)
  })
})

describe('mounting the rail', () => {
  afterEach(() => {
    document.body.replaceChildren()
    localStorage.clear()
  })

  function paneMarkup(): { pane: HTMLElement; rails: HTMLElement; chart: HTMLElement } {
    const pane = document.createElement('section')
    pane.className = 'kv4'
    pane.innerHTML =
      '<div class="kv2-toolbar"><div class="kv2-toolbar-start"></div></div><div data-kv4="toolRails" style="color: red"></div><div class="kv2-chart"></div>'
    document.body.append(pane)
    return { pane, rails: pane.querySelector('[data-kv4="toolRails"]')!, chart: pane.querySelector('.kv2-chart')! }
  }

  function mounted() {
    const h = createHarness()
    h.engine.setData(context(), hourly(50), null)
    const m = paneMarkup()
    const flash = vi.fn()
    const rail = mountToolRail(h.engine, m.pane, { flash, idPrefix: 'kv4w-test' })
    const byLabel = (label: string) => {
      const el = m.pane.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`)
      if (!el) throw new Error('no button ' + label)
      return el
    }
    return { h, ...m, flash, rail, byLabel }
  }

  it.each([
    ['', 'shell4 rail: bad id prefix '],
    ['1abc', 'shell4 rail: bad id prefix 1abc'],
    ['a b', 'shell4 rail: bad id prefix a b'],
  ])('refuses the id prefix %j', (prefix, message) => {
    expect(() => prefixRailSources(prefix)).toThrow(message)
  })

  it('gives the scripts ids under the prefix', () => {
    expect(prefixRailSources('kv4w-a_1')).toEqual({ lens: 'kv4w-a_1-lens-', rail: { ico: 'kv4w-a_1-ico', shape: 'kv4w-a_1-rail-shape' } })
  })

  it('refuses missing markup and undoes a failed mount', () => {
    const h = createHarness()
    const pane = document.createElement('div')
    expect(() => mountToolRail(h.engine, pane, { idPrefix: 'kv4w-x' })).toThrow(MARKUP_MISSING)
    const m = paneMarkup()
    expect(() => mountToolRail(h.engine, m.pane, { idPrefix: '9' })).toThrow('shell4 rail: bad id prefix 9')
    expect(m.rails.children).toHaveLength(0)
    // A script that fails: the engine's namespace lacks the tool groups.
    const groups = h.engine.qz.GROUPS
    h.engine.qz.chevron = () => {
      throw new Error('broken chevron')
    }
    expect(() => mountToolRail(h.engine, m.pane, { idPrefix: 'kv4w-x' })).toThrow('shell4 rail.js: broken chevron')
    expect(h.engine.qz.GROUPS).toBe(groups)
    expect(m.rails.children).toHaveLength(0)
    expect(m.pane.querySelector('.flyout, .kv4-fav-bar')).toBeNull()
    expect(h.engine.qz.chart).toBeUndefined()
    expect(m.rails.getAttribute('style')).toBe('color: red')
  })

  it('builds the rail in its order with its labels, and takes all of it away again', () => {
    const { pane, rails, rail, h } = mounted()
    const labels = [...pane.querySelectorAll('.kv4-slot > .kv2-tool')].map((b) => b.getAttribute('aria-label'))
    expect(labels).toEqual([
      'Crosshair (Esc)',
      'Trend line (Alt + T)',
      'Fib retracement (Alt + F)',
      'XABCD pattern',
      'Long position',
      'Brush',
      'Text',
      'Emoji',
      'Measure (Shift + Click)',
      'Zoom in',
      'Magnet',
      'Keep drawing',
      'Lock all drawings',
      'Hide all drawings',
      'Remove 0 drawings',
      'Show favorite drawing tools toolbar',
    ])
    expect([...pane.querySelectorAll('.kv4-arrow')].map((b) => b.getAttribute('aria-label'))).toEqual([
      'Show Trend line tools',
      'Show Gann and Fibonacci tools',
      'Show Patterns',
      'Show Forecasting and measurement tools',
      'Show Geometric shapes',
      'Show Annotation tools',
      'Show Icons',
      'Magnet options',
      'Hide all drawings options',
      'Remove objects options',
    ])
    const nav = pane.querySelector<HTMLElement>('[data-kv4="toolRail"]')!
    expect(nav.style.getPropertyValue('--rail-count')).toBe('16')
    expect(nav.hasAttribute('data-kvw-rail')).toBe(true)
    expect(pane.querySelector('.kv4-fav-bar')?.getAttribute('aria-label')).toBe('Favorite drawing tools')
    rail.dispose()
    expect(rails.children).toHaveLength(0)
    expect(rails.getAttribute('style')).toBe('color: red')
    expect(pane.querySelector('.flyout, .kv4-fav-bar, .kv4-dock')).toBeNull()
    for (const k of ['chart', 'closeFlyout', 'floating', 'glass']) expect(h.engine.qz[k]).toBeUndefined()
  })

  it('names tools, groups and sections as the page gives them, and by the catalogue where it gives none', () => {
    const h = createHarness()
    h.engine.setData(context(), hourly(50), null)
    const m = paneMarkup()
    const names = {
      tools: { LineToolTrendLine: 'Линия тренда', LineToolRay: 'Луч', LineToolBrush: 'Кисть' },
      groups: { 'linetool-group-trend-line': 'Линии тренда' },
      sections: { Lines: 'Линии' },
    }
    mountToolRail(h.engine, m.pane, { idPrefix: 'kv4w-names', language: 'ru', names })
    const face = m.pane.querySelector<HTMLButtonElement>('[aria-label="Линия тренда (Alt + T)"]')!
    expect(face.title).toBe('Линия тренда (Alt + T)')
    expect(m.pane.querySelector('[aria-label="Кисть"]')).not.toBeNull()
    // A group the page does not name keeps the catalogue's title.
    expect([...m.pane.querySelectorAll('.kv4-arrow')].slice(0, 2).map((b) => b.getAttribute('aria-label'))).toEqual([
      'Показать: Линии тренда',
      'Показать: Gann and Fibonacci tools',
    ])
    face.click()
    face.click()
    const flyout = m.pane.querySelector<HTMLElement>('.flyout')!
    expect(flyout.getAttribute('aria-label')).toBe('Линии тренда')
    expect([...flyout.querySelectorAll('.fl-title')].map((t) => t.textContent)).toEqual(['Линии', 'Channels', 'Pitchforks'])
    const rows = [...flyout.querySelectorAll('.fl-row')]
    expect(rows.slice(0, 3).map((r) => r.querySelector('.fl-label')?.textContent)).toEqual(['Линия тренда', 'Луч', 'Info line'])
    expect(rows[1]!.querySelector('.fl-star')!.getAttribute('aria-label')).toMatch(/Луч$/)
  })

  it('arms a group by a tap and opens its menu when tapped again; the crosshair disarms', () => {
    const { h, byLabel, pane } = mounted()
    byLabel('Trend line (Alt + T)').click()
    expect(h.engine.getSnapshot().tool).toBe('LineToolTrendLine')
    expect(pane.querySelector<HTMLElement>('.flyout')!.hidden).toBe(true)
    byLabel('Trend line (Alt + T)').click()
    expect(h.engine.getSnapshot().tool).toBe('LineToolTrendLine')
    const flyout = pane.querySelector<HTMLElement>('.flyout')!
    expect(flyout.hidden).toBe(false)
    expect(document.activeElement?.classList.contains('fl-item')).toBe(true)
    ;[...flyout.querySelectorAll<HTMLButtonElement>('.fl-item')].find((b) => b.textContent?.startsWith('Ray'))!.click()
    expect(h.engine.getSnapshot().tool).toBe('LineToolRay')
    expect(flyout.hidden).toBe(true)
    expect(JSON.parse(localStorage.getItem('qzShell4.lastTools')!)).toEqual({ 'linetool-group-trend-line': 'LineToolRay' })
    byLabel('Crosshair (Esc)').click()
    expect(h.engine.getSnapshot().tool).toBeNull()
    // The group now shows the ray, and arms it.
    byLabel('Ray').click()
    expect(h.engine.getSnapshot().tool).toBe('LineToolRay')
  })

  it('toggles options on single clicks, opens their menus, and counts what remove removes', () => {
    const { h, byLabel, flash, pane } = mounted()
    const st = h.engine.qz.state!
    byLabel('Remove 0 drawings').click()
    expect(flash).toHaveBeenCalledWith('No drawings to remove')
    byLabel('Lock all drawings').dispatchEvent(new MouseEvent('click', { detail: 1, bubbles: true }))
    expect(st.locked).toBe(true)
    byLabel('Unlock all drawings').dispatchEvent(new MouseEvent('click', { detail: 2, bubbles: true }))
    expect(st.locked).toBe(true)
    byLabel('Hide all drawings').click()
    expect(h.engine.getSnapshot().hidden).toBe(true)
    expect(byLabel('Show: Hide all drawings')).toBeTruthy()
    byLabel('Hide all drawings options').click()
    const items = () => [...pane.querySelectorAll<HTMLButtonElement>('.flyout .fl-item')]
    expect(items().map((b) => [b.textContent, b.getAttribute('aria-checked')])).toEqual([
      ['Hide drawings', 'true'],
      ['Hide indicators', 'false'],
      ['Hide all', 'false'],
    ])
    items()[0]!.click()
    expect(st.hidden).toBe(false)
    byLabel('Magnet options').click()
    items()[1]!.click()
    expect([st.magnet, st.magnetMode]).toEqual([true, 2])
    st.drawings.push({ id: 1, type: 'LineToolHorzLine', pts: [{ i: 1, p: 1.1 }], props: {} })
    h.engine.notify()
    byLabel('Remove objects options').click()
    expect(items().map((b) => [b.textContent, b.disabled])).toEqual([
      ['Remove 1 drawings', false],
      ['Remove 0 indicators', true],
      ['Remove 1 drawings & 0 indicators', false],
    ])
    // Escape closes the menu and gives the focus back to its button.
    pane.querySelector('.flyout')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    expect(pane.querySelector<HTMLElement>('.flyout')!.hidden).toBe(true)
  })

  it('stars a tool into the favourites bar, which arms it', () => {
    const { h, byLabel, pane } = mounted()
    const bar = pane.querySelector<HTMLElement>('.kv4-fav-bar')!
    expect([...bar.querySelectorAll<HTMLElement>('.kv4-fav')].map((b) => b.dataset.tool)).toEqual([...DEFAULT_FAVORITE_TOOLS])
    byLabel('Show Trend line tools').click()
    byLabel('Add to favorites: Ray').click()
    expect(JSON.parse(localStorage.getItem('qzShell4.favorites')!)).toEqual([...DEFAULT_FAVORITE_TOOLS, 'LineToolRay'])
    bar.querySelector<HTMLButtonElement>('[data-tool="LineToolRay"]')!.click()
    expect(h.engine.getSnapshot().tool).toBe('LineToolRay')
    byLabel('Show favorite drawing tools toolbar').click()
    expect(bar.hidden).toBe(true)
    expect(localStorage.getItem('qzShell4.favBarVisible')).toBe('false')
  })

  it('keeps the grip working after a star rebuilds the favourites bar', () => {
    const { byLabel, pane } = mounted()
    byLabel('Show Trend line tools').click()
    byLabel('Add to favorites: Ray').click()
    const grip = pane.querySelector<HTMLElement>('.kv4-fav-grip')!
    const key = new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true })
    grip.dispatchEvent(key)
    expect(key.defaultPrevented).toBe(true)
    expect(JSON.parse(localStorage.getItem('qzShell4.favBarPos')!)).toMatchObject({ x: expect.any(Number), y: expect.any(Number) })
    grip.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))
    expect(localStorage.getItem('qzShell4.favBarPos')).toBeNull()
  })

  it('seeds the favourites from the workspace’s record on a first mount', () => {
    localStorage.setItem(FAVORITE_TOOLS_KEY, JSON.stringify({ version: 1, tools: ['LineToolArc'], visible: true }))
    const { pane } = mounted()
    expect([...pane.querySelectorAll<HTMLElement>('.kv4-fav-bar .kv4-fav')].map((b) => b.dataset.tool)).toEqual(['LineToolArc'])
    expect(localStorage.getItem('qzShell4.favorites')).toBeNull()
  })

  it('picks an emoji that arms the emoji tool and becomes the group’s face', () => {
    const { h, byLabel, pane } = mounted()
    byLabel('Show Icons').click()
    const tabs = [...pane.querySelectorAll('.picker-tab')].map((t) => t.textContent)
    expect(tabs).toEqual(['Emojis', 'Stickers', 'Icons'])
    ;[...pane.querySelectorAll<HTMLButtonElement>('.picker-cell')].find((c) => c.getAttribute('aria-label') === '🚀')!.click()
    expect(h.engine.getSnapshot().tool).toBe('LineToolEmoji')
    expect(h.engine.qz.state!.toolExtra).toBe('🚀')
    expect(byLabel('Emoji').textContent).toContain('🚀')
  })

  it('places the favourites bar clear of a marked result below the header until it is moved', () => {
    // Layout stand-ins: a 1000 × 600 shell whose chart fills it, a 60 px header, and a result
    // hanging below the header across the middle; the bar is 200 × 36 where its style puts it.
    const { pane, chart } = paneMarkup()
    const head = document.createElement('div')
    head.className = 'kv2-chart-header'
    const result = document.createElement('div')
    result.setAttribute('data-kvw-keep-clear', '')
    head.append(result)
    chart.append(head)
    let resultBox = { x: 300, y: 60, w: 400, h: 50 }
    const observed: (() => void)[] = []
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(cb: () => void) {
          observed.push(cb)
        }
        observe() {}
        disconnect() {}
      },
    )
    const px = (v: string) => Number.parseFloat(v) || 0
    const boxOf = (el: Element) =>
      el === pane || el === chart
        ? { x: 0, y: 0, w: 1000, h: 600 }
        : el === head
          ? { x: 0, y: 0, w: 1000, h: 60 }
          : el === result
            ? resultBox
            : el.classList.contains('kv4-fav-bar')
              ? { x: px((el as HTMLElement).style.left), y: px((el as HTMLElement).style.top), w: 200, h: 36 }
              : { x: 0, y: 0, w: 0, h: 0 }
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const b = boxOf(this)
      return DOMRect.fromRect({ x: b.x, y: b.y, width: b.w, height: b.h })
    })
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockImplementation(function (this: HTMLElement) {
      return boxOf(this).w
    })
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return boxOf(this).h
    })
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
      return this === pane ? 1000 : 0
    })
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this === pane ? 600 : 0
    })
    try {
      const h = createHarness()
      h.engine.setData(context(), hourly(50), null)
      mountToolRail(h.engine, pane, { idPrefix: 'kv4w-test' })
      const bar = pane.querySelector<HTMLElement>('.kv4-fav-bar')!
      const at = () => ({ x: px(bar.style.left), y: px(bar.style.top) })
      const relayout = () => observed.forEach((cb) => cb())
      // Centred; below the result rather than just below the header, where it would cover it.
      expect(at()).toEqual({ x: 400, y: 118 })
      resultBox = { ...resultBox, h: 0 }
      relayout()
      expect(at()).toEqual({ x: 400, y: 68 })
      // A result to the side of the centre leaves the bar where it was.
      resultBox = { x: 700, y: 60, w: 290, h: 50 }
      relayout()
      expect(at()).toEqual({ x: 400, y: 68 })
      // Once the user moves the bar it stays where it was put, whatever shows below the header.
      bar.querySelector('.kv4-fav-grip')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true }))
      expect(at()).toEqual({ x: 410, y: 68 })
      resultBox = { x: 300, y: 60, w: 400, h: 50 }
      relayout()
      expect(at()).toEqual({ x: 410, y: 68 })
    } finally {
      vi.unstubAllGlobals()
      vi.restoreAllMocks()
    }
  })
})
