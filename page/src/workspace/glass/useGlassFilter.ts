// The liquid-glass lens of an element: the refraction map becomes an SVG filter that bends what
// lies behind the element (its backdrop filter), and the highlight map is handed back as an image
// for a layer above it.
import { useEffect, useState, type RefObject } from 'react'
import { buildLiquidGlassMaps, displacementScale, imageDataUrl, lensFilter, type LiquidGlassMaps } from '../../chart-engine/index'
import { cssSafeId } from '../kit/dom'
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
    let maps: LiquidGlassMaps
    try {
      maps = buildLiquidGlassMaps(width, height, { bezelRatio, specularStrength })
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
    const filter = lensFilter(doc, id, width, height, mapUrl, displacementScale(maps.bezel, offsetRatio))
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
