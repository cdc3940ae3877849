// Refraction and highlight maps of a rounded glass element: inside a bezel along the edge, the
// displacement map bends what lies behind outward by the refraction of a curved surface, and the
// specular map lights the edge from the top left.

export interface GlassMapOptions {
  readonly width: number
  readonly height: number
  /** The bezel's depth in pixels. */
  readonly bezel: number
  /** The corner radius. */
  readonly radius: number
  readonly refractiveIndex?: number
  readonly specularStrength?: number
}

export interface GlassMaps {
  readonly width: number
  readonly height: number
  /** RGBA: red and green carry the x and y displacement around 128; blue 128; alpha 255. */
  readonly displacement: Uint8ClampedArray
  /** RGBA: white whose alpha carries the highlight. */
  readonly specular: Uint8ClampedArray
}

function checkRefractiveIndex(index: number): void {
  if (!(Number.isFinite(index) && index > 1)) throw new RangeError('refractiveIndex must be greater than 1')
}

/**
 * How far light is bent at a position across the bezel (0 at the outer edge, 1 at its inner end),
 * from 1 at the edge to 0 inside.
 */
export function refractionAmount(x: number, refractiveIndex = 1.5): number {
  checkRefractiveIndex(refractiveIndex)
  if (!Number.isFinite(x)) throw new RangeError('x must be a finite number')
  const e = Math.min(1, Math.max(0, x))
  if (e >= 1) return 0
  const t = 1 - e
  const slope = t ** 3 / (1 - t ** 4) ** 0.75
  const a = Math.atan(slope)
  const b = Math.asin(Math.sin(a) / refractiveIndex)
  return (a - b) / (Math.PI / 2 - Math.asin(1 / refractiveIndex))
}

const LIGHT = (() => {
  const x = -0.35
  const y = -0.94
  const n = Math.hypot(x, y)
  return { x: x / n, y: y / n }
})()

export function glassDisplacementMaps(options: GlassMapOptions): GlassMaps {
  const { width, height, bezel, radius, refractiveIndex = 1.5, specularStrength = 0.65 } = options
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) {
    throw new RangeError('width and height must be whole numbers of at least 1 px')
  }
  if (!(Number.isFinite(bezel) && bezel > 0)) throw new RangeError('bezel must be a positive number')
  if (!(Number.isFinite(radius) && radius >= 0)) throw new RangeError('radius must be zero or positive')
  if (!(Number.isFinite(specularStrength) && specularStrength >= 0 && specularStrength <= 1)) {
    throw new RangeError('specularStrength must be between 0 and 1')
  }
  checkRefractiveIndex(refractiveIndex)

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
      specular[i + 3] = 0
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
      const depth = -distance
      if (!(depth > 0 && depth < bezel)) continue
      const e = depth / bezel
      const amount = refractionAmount(e, refractiveIndex)
      displacement[i] = 128 + Math.round(-nx * amount * 127)
      displacement[i + 1] = 128 + Math.round(-ny * amount * 127)
      const o = nx * LIGHT.x + ny * LIGHT.y
      const k = 0.18 + 0.82 * Math.max(0, o) ** 2 + 0.45 * Math.max(0, -o) ** 2
      specular[i + 3] = Math.round(255 * specularStrength * Math.min(1, k) * (1 - e) ** 3)
    }
  }
  return { width, height, displacement, specular }
}
