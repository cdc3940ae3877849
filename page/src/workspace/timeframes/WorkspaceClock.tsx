// The bottom bar's clock: broker or local wall time, ticking just after each whole second, with
// its UTC offset; a click switches the page's time display mode.
import { useEffect, useState, useSyncExternalStore } from 'react'
import { cx } from '../../frame/kit'
import { brokerOffsetStore, localOffsetMs, timeDisplayStore } from '../../market/index'
import type { WorkspaceText } from '../text/workspaceText'
import { clockLabel, clockReading, nextClockDelay } from './timeframeModel'
import './timeframes.css'

/** The local clock, re-read once a second, each tick 5 ms after the next whole second. */
function useSecondClock(): number {
  const [now, setNow] = useState(() => Date.now())
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>
    const tick = () => {
      const t = Date.now()
      setNow(t)
      timer = setTimeout(tick, nextClockDelay(t))
    }
    timer = setTimeout(tick, nextClockDelay(Date.now()))
    return () => clearTimeout(timer)
  }, [])
  return now
}

export function WorkspaceClock({ text }: { text: WorkspaceText }) {
  const now = useSecondClock()
  const mode = useSyncExternalStore(timeDisplayStore.subscribe, timeDisplayStore.get, timeDisplayStore.get)
  const offset = useSyncExternalStore(brokerOffsetStore.subscribe, brokerOffsetStore.get, brokerOffsetStore.get)
  const reading = clockReading(now, offset.offsetMs, mode, localOffsetMs)
  const label = clockLabel(text, reading)
  return (
    <button
      type="button"
      className={cx('kvw-clock', reading.unavailable && 'is-unavailable')}
      aria-label={label}
      title={label}
      aria-pressed={mode === 'local'}
      data-mode={mode}
      data-unavailable={reading.unavailable ? 'true' : undefined}
      onClick={() => timeDisplayStore.toggle()}
    >
      <span className="kvw-clock-time" dir="ltr">
        {reading.time}
      </span>
      {reading.offset ? (
        <span className="kvw-clock-offset" dir="ltr">
          {reading.offset}
        </span>
      ) : null}
    </button>
  )
}
