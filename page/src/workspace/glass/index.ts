// Liquid-glass surfaces: the notched drop-down, its rim and shadow, and the refraction lens.
import './glass.css'

export * from './shape'
export { GlassRim, rimStops, type GlassRimProps } from './GlassRim'
export { useElementSize, useMeasured, type ElementSize } from './sizes'
export { TIMEFRAME_GLASS, useGlassFilter, type GlassFilterOptions } from './useGlassFilter'
export { GlassMenuPanel, GlassStarIcon, outlineMask, type GlassMenuPanelProps } from './GlassPanel'
