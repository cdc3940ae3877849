// Offsets of time zones from UTC, read from the platform's date formatting and kept per UTC hour
// and per zone. Reading one offset costs microseconds, so a day whose start and end share an
// offset is filled with it in one go (time zones change their offset at most once a day); only a
// day with a change is read hour by hour.

const HOUR_MS = 3_600_000

export interface ZoneOffsetLimits {
  /** Hours kept per zone before that zone's hours are emptied. */
  readonly hours: number
  /** Zones kept before all of them are emptied. */
  readonly zones: number
}

export const ZONE_OFFSET_LIMITS: ZoneOffsetLimits = Object.freeze({ hours: 50_000, zones: 32 })

export interface ZoneOffsets {
  /** Milliseconds to add to a UTC time to get the local time of the zone at that time. */
  offset(zone: string, t: number): number
  /** Zones known now (for the limits). */
  zoneCount(): number
  /** Hours known now for a zone. */
  hourCount(zone: string): number
}

interface Zone {
  readonly format: ((t: number) => string) | null
  readonly hours: Map<number, number>
}

const NONE: Zone = Object.freeze({ format: null, hours: new Map<number, number>() })

/** UTC itself and names the platform does not know have no offset. */
function isUtc(zone: string): boolean {
  const z = zone.toUpperCase()
  return z === 'UTC' || z === 'ETC/UTC'
}

function formatterOf(zone: string): ((t: number) => string) | null {
  if (isUtc(zone)) return null
  try {
    const f = new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      hourCycle: 'h23',
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: 'numeric',
      minute: 'numeric',
      second: 'numeric',
    })
    return (t) => f.format(t)
  } catch {
    return null
  }
}

const LOCAL = /^(\d+)\/(\d+)\/(\d+),\s+(\d+):(\d+):(\d+)$/

function read(format: (t: number) => string, t: number): number {
  const m = LOCAL.exec(format(t))
  if (!m) return 0
  const local = Date.UTC(+m[3]!, +m[1]! - 1, +m[2]!, +m[4]!, +m[5]!, +m[6]!)
  const v = local - t
  return v - v === 0 ? v : 0
}

export function createZoneOffsets(limits: ZoneOffsetLimits = ZONE_OFFSET_LIMITS): ZoneOffsets {
  const zones = new Map<string, Zone>()

  function zoneOf(name: string): Zone {
    let z = zones.get(name)
    if (z) return z
    const format = formatterOf(name)
    z = format ? { format, hours: new Map() } : NONE
    if (zones.size >= limits.zones) zones.clear()
    zones.set(name, z)
    return z
  }

  function fill(z: Zone, hour: number): number {
    const format = z.format!
    const day = Math.floor(hour / 24)
    const first = day * 24
    const start = read(format, first * HOUR_MS)
    const end = read(format, (first + 24) * HOUR_MS)
    if (z.hours.size + 24 > limits.hours) z.hours.clear()
    for (let h = first; h < first + 24; h++) z.hours.set(h, start === end ? start : read(format, h * HOUR_MS))
    return z.hours.get(hour)!
  }

  return {
    offset(zone, t) {
      const z = zoneOf(zone)
      if (!z.format) return 0
      const hour = Math.floor(t / HOUR_MS)
      const known = z.hours.get(hour)
      return known === undefined ? fill(z, hour) : known
    },
    zoneCount: () => zones.size,
    hourCount: (zone) => zones.get(zone)?.hours.size ?? 0,
  }
}
