// glass.js: the glass of the tool rail, whose lens the page's other glass surfaces share. A lens
// bends what lies behind an element through a displacement map of a curved bezel and lights its
// edge through a specular map; the drawer's
// outline joins a halo around the toolbar's rail toggle to the rail capsule with two fillets.

import type { RailDocument, RailEnv } from './railEnv'

export interface LensPreset {
  /** The bezel's depth as a share of the element's shorter side. */
  readonly bezelRatio: number
  /** How far the bezel bends, as a share of its depth. */
  readonly offsetRatio: number
  readonly specularStrength: number
}

export const RAIL_DOT_LENS: LensPreset = Object.freeze({ bezelRatio: 0.3, offsetRatio: 0.6, specularStrength: 0.85 })

export interface LiquidGlassOptions {
  readonly bezelRatio?: number
  readonly bezel?: number
  readonly radius?: number
  readonly refractiveIndex?: number
  readonly specularStrength?: number
  readonly light?: readonly [number, number]
}

export interface LiquidGlassMaps {
  readonly width: number
  readonly height: number
  readonly bezel: number
  /** RGBA per CSS pixel: red and green carry the x and y displacement around 128. */
  readonly displacement: Uint8ClampedArray
  /** RGBA per CSS pixel: white whose alpha carries the highlight. */
  readonly specular: Uint8ClampedArray
}

function refractionCheck(index: number): void {
  if (!(Number.isFinite(index) && index > 1)) throw new RangeError('refractiveIndex must be greater than 1')
}

/**
 * How much a curved bezel bends light at depth t (0 at the edge, 1 at its inner end): the
 * refraction of a surface whose slope falls from vertical to flat, normalised to 1 at the edge.
 */
export function bendProfile(t: number, refractiveIndex = 1.5): number {
  refractionCheck(refractiveIndex)
  if (!Number.isFinite(t)) throw new RangeError('x must be a finite number')
  if (t >= 1) return 0
  const u = 1 - Math.max(0, t)
  const slope = u ** 3 / (1 - u ** 4) ** 0.75
  const incidence = Math.atan(slope)
  const refraction = Math.asin(Math.sin(incidence) / refractiveIndex)
  return (incidence - refraction) / (Math.PI / 2 - Math.asin(1 / refractiveIndex))
}

/** The scale of the displacement filter: the full bend at the bezel's depth times the ratio. */
export function displacementScale(bezel: number, offsetRatio: number): number {
  return (bezel * offsetRatio * 255) / 127
}

/**
 * The maps of a w by h element: a rounded rectangle whose corner radius is half the shorter side
 * and whose bezel is max(4, round(shorter side × bezelRatio)) unless given.
 */
export function buildLiquidGlassMaps(width: number, height: number, options: LiquidGlassOptions = {}): LiquidGlassMaps {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) {
    throw new RangeError('width and height must be whole numbers of at least 1 px')
  }
  const short = Math.min(width, height)
  const bezel = options.bezel ?? Math.max(4, Math.round(short * (options.bezelRatio ?? 0.3)))
  const radius = options.radius ?? short / 2
  const index = options.refractiveIndex ?? 1.5
  const strength = options.specularStrength ?? 0.85
  const [lx0, ly0] = options.light ?? [-0.35, -0.94]
  if (!(Number.isFinite(bezel) && bezel > 0)) throw new RangeError('bezel must be a positive number')
  if (!(Number.isFinite(radius) && radius >= 0)) throw new RangeError('radius must be zero or positive')
  refractionCheck(index)
  if (!(Number.isFinite(strength) && strength >= 0 && strength <= 1)) throw new RangeError('specularStrength must be between 0 and 1')
  const ln = Math.hypot(lx0, ly0)
  if (!(Number.isFinite(ln) && ln > 0)) throw new RangeError('light must be a non-zero direction')
  const lx = lx0 / ln
  const ly = ly0 / ln
  const displacement = new Uint8ClampedArray(width * height * 4)
  const specular = new Uint8ClampedArray(width * height * 4)
  const hw = width / 2
  const hh = height / 2
  const f = Math.min(radius, hw, hh)
  const px = hw - f
  const py = hh - f
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4
      displacement[i] = 128
      displacement[i + 1] = 128
      displacement[i + 2] = 128
      displacement[i + 3] = 255
      specular[i] = 255
      specular[i + 1] = 255
      specular[i + 2] = 255
      const sx = x + 0.5 - hw
      const sy = y + 0.5 - hh
      const bx = Math.abs(sx) - px
      const by = Math.abs(sy) - py
      let distance: number
      let nx: number
      let ny: number
      if (bx > 0 && by > 0) {
        const len = Math.hypot(bx, by)
        distance = len - f
        nx = (Math.sign(sx) * bx) / len
        ny = (Math.sign(sy) * by) / len
      } else if (bx > by) {
        distance = bx - f
        nx = Math.sign(sx)
        ny = 0
      } else {
        distance = by - f
        nx = 0
        ny = Math.sign(sy)
      }
      const d = -distance
      if (!(d > 0 && d < bezel)) continue
      const t = d / bezel
      const bend = bendProfile(t, index)
      displacement[i] = 128 - Math.round(nx * bend * 127)
      displacement[i + 1] = 128 - Math.round(ny * bend * 127)
      const facing = nx * lx + ny * ly
      const lit = 0.18 + 0.82 * Math.max(0, facing) ** 2 + 0.45 * Math.max(0, -facing) ** 2
      specular[i + 3] = Math.round(255 * strength * Math.min(1, lit) * (1 - t) ** 3)
    }
  }
  return { width, height, bezel, displacement, specular }
}

const SVG_NS = 'http://www.w3.org/2000/svg'

/** What the lens needs of a document: a real one or a rail pane's. */
export type GlassDocument = Pick<RailDocument, 'createElement' | 'createElementNS'>

/** An RGBA image as a PNG data URL, or null where no 2D canvas can draw it. */
export function imageDataUrl(doc: GlassDocument, width: number, height: number, data: Uint8ClampedArray): string | null {
  try {
    const canvas = doc.createElement('canvas')
    canvas.width = width
    canvas.height = height
    const ctx = canvas.getContext('2d')
    if (!ctx) return null
    const image = ctx.createImageData(width, height)
    image.data.set(data)
    ctx.putImageData(image, 0, 0)
    const url = canvas.toDataURL('image/png')
    return url.startsWith('data:image/png') ? url : null
  } catch {
    return null
  }
}

function svg(doc: GlassDocument, name: string, attrs: Record<string, string | number>): SVGElement {
  const el = doc.createElementNS(SVG_NS, name) as SVGElement
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v))
  return el
}

/**
 * The lens filter of a width by height element: the displacement map at `mapUrl` bends what
 * lies behind by `scale` (see displacementScale), and the result is a little more saturated.
 */
export function lensFilter(doc: GlassDocument, id: string, width: number, height: number, mapUrl: string, scale: number): SVGElement {
  const filter = svg(doc, 'filter', { id, x: 0, y: 0, width, height, filterUnits: 'userSpaceOnUse', 'color-interpolation-filters': 'sRGB' })
  filter.append(
    svg(doc, 'feImage', { href: mapUrl, x: 0, y: 0, width, height, preserveAspectRatio: 'none', result: 'map' }),
    svg(doc, 'feDisplacementMap', {
      in: 'SourceGraphic',
      in2: 'map',
      scale,
      xChannelSelector: 'R',
      yChannelSelector: 'G',
      result: 'bent',
    }),
    svg(doc, 'feColorMatrix', { in: 'bent', type: 'saturate', values: 1.12 }),
  )
  return filter
}

export interface AttachedLens {
  detach(): void
}

/**
 * Bends the element's backdrop through its own lens and lays the highlight over it; rebuilt with
 * a new filter id when the element's size changes, at most once a frame. Without a 2D canvas the
 * element keeps its plain frosted style.
 */
function attachLens(env: RailEnv, lensPrefix: string, counter: { n: number }, element: HTMLElement, preset: LensPreset): AttachedLens {
  let holder: SVGSVGElement | null = null
  let highlight: HTMLElement | null = null
  let size = ''
  let frame: number | null = null
  let gone = false
  const clear = () => {
    holder?.remove()
    highlight?.remove()
    holder = null
    highlight = null
    element.style.removeProperty('backdrop-filter')
    element.style.removeProperty('-webkit-backdrop-filter')
  }
  const build = () => {
    frame = null
    if (gone) return
    const w = Math.round(element.offsetWidth)
    const h = Math.round(element.offsetHeight)
    const key = w + 'x' + h
    if (key === size) return
    size = key
    clear()
    if (w < 2 || h < 2) return
    const maps = buildLiquidGlassMaps(w, h, { bezelRatio: preset.bezelRatio, specularStrength: preset.specularStrength })
    const dispUrl = imageDataUrl(env.document, w, h, maps.displacement)
    const specUrl = imageDataUrl(env.document, w, h, maps.specular)
    if (!dispUrl || !specUrl) return
    const id = lensPrefix + String(++counter.n)
    const root = svg(env.document, 'svg', { width: 0, height: 0, 'aria-hidden': 'true', focusable: 'false', class: 'kv2-lens-defs' }) as SVGSVGElement
    root.append(lensFilter(env.document, id, w, h, dispUrl, displacementScale(maps.bezel, preset.offsetRatio)))
    element.append(root)
    holder = root
    const span = env.document.createElement('span')
    span.className = 'kv2-specular'
    span.setAttribute('aria-hidden', 'true')
    span.style.backgroundImage = `url("${specUrl}")`
    element.append(span)
    highlight = span
    element.style.setProperty('backdrop-filter', `url(#${id})`)
    element.style.setProperty('-webkit-backdrop-filter', `url(#${id})`)
  }
  const schedule = () => {
    if (frame === null && !gone) frame = env.requestAnimationFrame(build)
  }
  const observer = new env.ResizeObserver(schedule)
  observer.observe(element)
  schedule()
  return {
    detach() {
      gone = true
      observer.disconnect()
      clear()
    },
  }
}

/** The rail icons' paint: a vertical metal gradient as stroke over an emboss filter. */
function iconDefs(env: RailEnv, id: string): SVGSVGElement {
  const root = svg(env.document, 'svg', { width: 0, height: 0, 'aria-hidden': 'true', focusable: 'false', class: 'kv2-icon-defs' }) as SVGSVGElement
  const defs = svg(env.document, 'defs', {})
  // In the icons' own 28-unit space: straight strokes have no height or width to span.
  const grad = svg(env.document, 'linearGradient', { id: id + '-metal', x1: 0, y1: 0, x2: 0, y2: 28, gradientUnits: 'userSpaceOnUse' })
  grad.append(
    svg(env.document, 'stop', { offset: 0, 'stop-color': '#ffffff' }),
    svg(env.document, 'stop', { offset: 0.55, 'stop-color': '#eceef2' }),
    svg(env.document, 'stop', { offset: 1, 'stop-color': '#c7cbd3' }),
  )
  const filter = svg(env.document, 'filter', { id: id + '-emboss', x: '-30%', y: '-30%', width: '160%', height: '180%', 'color-interpolation-filters': 'sRGB' })
  filter.append(
    svg(env.document, 'feDropShadow', { dx: 0, dy: 0.9, stdDeviation: 0.55, 'flood-color': '#05060a', 'flood-opacity': 0.62 }),
    svg(env.document, 'feDropShadow', { dx: 0, dy: 1.8, stdDeviation: 1.6, 'flood-color': '#000000', 'flood-opacity': 0.28 }),
  )
  defs.append(grad, filter)
  root.append(defs)
  return root
}

export interface DrawerGeometry {
  /** The rail's real width and height. */
  readonly w: number
  readonly h: number
  /** The shell's row gap (--shell-row-gap, 8 by default). */
  readonly gap?: number
  /** The toolbar's height (--shell-toolbar-h, 48 by default). */
  readonly toolbarH?: number
  /** The rail toggle's width (32 without a toggle). */
  readonly toggleW?: number
  /** The rail's top inside the rails box. */
  readonly top?: number
}

export interface DrawerOutline {
  readonly d: string
  /** The glass box: max(w, 2 × halo radius) wide, starting this far above the rail. */
  readonly width: number
  readonly height: number
  readonly above: number
  readonly haloR: number
  /** Starting scales of the closed drawer. */
  readonly sx0: number
  readonly sy0: number
}

const n3 = (v: number) => String(Math.round(v * 1000) / 1000)

/**
 * The drawer outline: a halo circle around the rail toggle, two concave fillets of radius 8
 * tangent to it and to the rail's top cap, and the rail capsule.
 */
export function railDrawerPath(g: DrawerGeometry): DrawerOutline {
  const w = Math.max(1, g.w)
  const h = Math.max(w, g.h)
  const gap = g.gap ?? 8
  const toolbarH = g.toolbarH ?? 48
  const toggleW = g.toggleW ?? 32
  const R = Math.min(26, w / 2 + 2)
  const f = 8
  const W = Math.max(w, 2 * R)
  const cx = W / 2
  const above = toolbarH / 2 + gap + R
  const r2 = w / 2
  const c1y = R
  const c2y = above + r2
  // The fillet's centre lies R + f from the halo's centre and r2 + f from the cap's.
  const span = c2y - c1y
  const yF = ((R + f) ** 2 - (r2 + f) ** 2) / (2 * span) + (c1y + c2y) / 2
  const a = Math.sqrt(Math.max(0, (R + f) ** 2 - (yF - c1y) ** 2))
  const t1 = { x: (a * R) / (R + f), y: c1y + ((yF - c1y) * R) / (R + f) }
  const t2 = { x: (a * r2) / (r2 + f), y: c2y + ((yF - c2y) * r2) / (r2 + f) }
  const bottom = above + h
  const p = (x: number, y: number) => n3(x) + ' ' + n3(y)
  const d = [
    'M ' + p(cx - t1.x, t1.y),
    'A ' + n3(R) + ' ' + n3(R) + ' 0 1 1 ' + p(cx + t1.x, t1.y),
    'A ' + f + ' ' + f + ' 0 0 0 ' + p(cx + t2.x, t2.y),
    'A ' + n3(r2) + ' ' + n3(r2) + ' 0 0 1 ' + p(cx + r2, c2y),
    'L ' + p(cx + r2, bottom - r2),
    'A ' + n3(r2) + ' ' + n3(r2) + ' 0 0 1 ' + p(cx - r2, bottom - r2),
    'L ' + p(cx - r2, c2y),
    'A ' + n3(r2) + ' ' + n3(r2) + ' 0 0 1 ' + p(cx - t2.x, t2.y),
    'A ' + f + ' ' + f + ' 0 0 0 ' + p(cx - t1.x, t1.y),
    'Z',
  ].join(' ')
  const top = g.top ?? 0
  return {
    d,
    width: W,
    height: bottom,
    above,
    haloR: R,
    sx0: toggleW / w,
    sy0: 15.5 / (toolbarH / 2 + gap + top + h),
  }
}

export interface GlassApi {
  bendProfile: typeof bendProfile
  buildLiquidGlassMaps: typeof buildLiquidGlassMaps
  displacementScale: typeof displacementScale
  attachLens(element: HTMLElement, preset?: LensPreset): AttachedLens
  iconDefs(id: string): SVGSVGElement
  railDrawerPath: typeof railDrawerPath
  RAIL_DOT_LENS: LensPreset
}

declare module './types' {
  interface QZNamespace {
    glass?: GlassApi
  }
}

/** Installs `QZ.glass`; lens filter ids start with the given prefix. */
export function installGlass(env: RailEnv, lensPrefix: string): void {
  const counter = { n: 0 }
  env.window.QZ.glass = Object.freeze({
    bendProfile,
    buildLiquidGlassMaps,
    displacementScale,
    attachLens: (element: HTMLElement, preset: LensPreset = RAIL_DOT_LENS) => attachLens(env, lensPrefix, counter, element, preset),
    iconDefs: (id: string) => iconDefs(env, id),
    railDrawerPath,
    RAIL_DOT_LENS,
  })
}
