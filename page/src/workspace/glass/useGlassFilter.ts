// The liquid-glass lens of an element: the refraction map becomes an SVG filter that bends what
// lies behind the element (its backdrop filter), and the highlight map is handed back as an image
// for a layer above it.
import { useEffect, useState, type RefObject } from 'react'
import { cssSafeId } from '../kit/dom'
import { glassDisplacementMaps } from './maps'
import { useElementSize } from './sizes'

export interface GlassFilterOptions {
  /** The bezel's depth as a share of the element's smaller side. */
  readonly bezelRatio: number
  /** How far the bezel bends, as a share of its depth. */
  readonly offsetRatio: number
  readonly specularStrength: number
}

/** The sliding thumb of the timeframe bar. */
export const TIMEFRAME_GLASS: GlassFilterOptions = { bezelRatio: 0.32, offsetRatio: 0.55, specularStrength: 0.8 }

const SVG_NS = 'http://www.w3.org/2000/svg'

/** An RGBA image as a PNG data URL, or null where no canvas can draw it. */
export function imageDataUrl(doc: Document, width: number, height: number, data: Uint8ClampedArray): string | null {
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

function svgElement(doc: Document, name: string, attrs: Record<string, string | number>): SVGElement {
  const el = doc.createElementNS(SVG_NS, name) as SVGElement
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v))
  return el
}

/** The scale of the displacement for a bezel: full bend at the bezel's depth times the ratio. */
export function displacementScale(bezel: number, offsetRatio: number): number {
  return (bezel * offsetRatio * 255) / 127
}

/**
 * Installs the glass filter with the given id on the element (inside the SVG holder) and returns
 * the highlight image's data URL, or null while there is none.
 */
export function useGlassFilter(
  element: RefObject<HTMLElement | null>,
  holder: RefObject<SVGSVGElement | null>,
  options: GlassFilterOptions,
  filterId: string,
): string | null {
  const size = useElementSize(element)
  const [specular, setSpecular] = useState<string | null>(null)
  const id = cssSafeId(filterId)
  const { bezelRatio, offsetRatio, specularStrength } = options
  useEffect(() => {
    const el = element.current
    const svg = holder.current
    const width = Math.round(size.width)
    const height = Math.round(size.height)
    if (typeof document === 'undefined' || !el || !svg || !id || width < 2 || height < 2) {
      setSpecular(null)
      return
    }
    const doc = el.ownerDocument
    const m = Math.min(width, height)
    const bezel = Math.max(4, Math.round(m * bezelRatio))
    let maps: ReturnType<typeof glassDisplacementMaps>
    try {
      maps = glassDisplacementMaps({ width, height, bezel, radius: m / 2, specularStrength })
    } catch {
      setSpecular(null)
      return
    }
    const mapUrl = imageDataUrl(doc, width, height, maps.displacement)
    const highlight = imageDataUrl(doc, width, height, maps.specular)
    if (!mapUrl) {
      setSpecular(null)
      return
    }
    const filter = svgElement(doc, 'filter', {
      id,
      x: 0,
      y: 0,
      width,
      height,
      filterUnits: 'userSpaceOnUse',
      'color-interpolation-filters': 'sRGB',
    })
    const image = svgElement(doc, 'feImage', { href: mapUrl, x: 0, y: 0, width, height, preserveAspectRatio: 'none', result: 'map' })
    const bend = svgElement(doc, 'feDisplacementMap', {
      in: 'SourceGraphic',
      in2: 'map',
      scale: displacementScale(bezel, offsetRatio),
      xChannelSelector: 'R',
      yChannelSelector: 'G',
      result: 'bent',
    })
    const saturate = svgElement(doc, 'feColorMatrix', { in: 'bent', type: 'saturate', values: 1.12 })
    filter.append(image, bend, saturate)
    svg.append(filter)
    el.style.setProperty('backdrop-filter', `url(#${id})`)
    setSpecular(highlight)
    return () => {
      filter.remove()
      el.style.removeProperty('backdrop-filter')
    }
  }, [element, holder, id, size.width, size.height, bezelRatio, offsetRatio, specularStrength])
  return specular
}
