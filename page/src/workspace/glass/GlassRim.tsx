// The shadow and rim of the notched glass panel: a soft shadow and dark edge only outside the
// outline, a light gradient rim only inside it.
import { cssSafeId } from '../kit/dom'

const offset = (n: number) => String(Math.round(n * 10000) / 10000)

/** The rim gradient's stops for a panel of height H: [offset, white opacity]. */
export function rimStops(H: number): readonly (readonly [string, number])[] {
  const h = H > 0 ? H : 1
  return [
    [offset(0), 0.4],
    [offset(Math.min(0.5, 74 / h)), 0.12],
    [offset(Math.min(0.8, 161 / h)), 0.06],
    [offset(1), 0.15],
  ]
}

export interface GlassRimProps {
  /** Base of the ids of the definitions (made safe for url(#…) references). */
  id: string
  /** The outline. */
  d: string
  /** The box's width and height. */
  width: number
  H: number
}

export function GlassRim({ id, d, width, H }: GlassRimProps) {
  const base = cssSafeId(id) || 'kvw-glass'
  const rim = base + '-rim'
  const clip = base + '-clip'
  const out = base + '-out'
  const shadow = base + '-shadow'
  const region = { x: -30, y: -30, width: width + 60, height: H + 60 }
  return (
    <>
      <defs>
        <linearGradient id={rim} gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2={H}>
          {rimStops(H).map(([o, a]) => (
            <stop key={o} offset={o} stopColor="#ffffff" stopOpacity={a} />
          ))}
        </linearGradient>
        <clipPath id={clip}>
          <path d={d} />
        </clipPath>
        <mask id={out} maskUnits="userSpaceOnUse" {...region}>
          <rect {...region} fill="#ffffff" />
          <path d={d} fill="#000000" />
        </mask>
        <filter id={shadow} filterUnits="userSpaceOnUse" colorInterpolationFilters="sRGB" {...region}>
          <feDropShadow dx="0" dy="2" stdDeviation="2" floodColor="#000000" floodOpacity="0.4" result="near" />
          <feDropShadow in="SourceGraphic" dx="0" dy="10" stdDeviation="8" floodColor="#000000" floodOpacity="0.4" result="far" />
          <feMerge>
            <feMergeNode in="far" />
            <feMergeNode in="near" />
          </feMerge>
        </filter>
      </defs>
      <g mask={`url(#${out})`}>
        <path d={d} fill="#000000" filter={`url(#${shadow})`} />
        <path d={d} fill="none" stroke="#000000" strokeOpacity={0.32} strokeWidth={2} />
      </g>
      <path d={d} fill="none" stroke={`url(#${rim})`} strokeWidth={2} clipPath={`url(#${clip})`} />
    </>
  )
}
