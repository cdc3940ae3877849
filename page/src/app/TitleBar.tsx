// The custom title bar that stands in for the window decorations inside the desktop shell.
import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react'
import { CrossIcon, Icon, cx } from '../frame/kit'
import { currentWindow } from '../frame/shell'

export const WINDOW_CONTROL_FAILED = 'Window control unavailable. Use Alt+F4 to close this window.'

const MinimizeIcon = () => (
  <Icon>
    <path d="M6 12h12" />
  </Icon>
)
const MaximizeIcon = () => (
  <Icon>
    <rect x="6" y="6" width="12" height="12" rx="1.5" />
  </Icon>
)
const RestoreIcon = () => (
  <Icon>
    <rect x="5.5" y="8.5" width="10" height="10" rx="1.5" />
    <path d="M8.5 8.5V6.5A1 1 0 0 1 9.5 5.5h8a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1h-2" />
  </Icon>
)

export function TitleBar() {
  const [maximized, setMaximized] = useState(false)
  const [failed, setFailed] = useState(false)
  const reads = useRef(0)

  // Reads can overlap (a resize during a focus change); only the newest one counts.
  const readMaximized = useCallback(() => {
    const n = ++reads.current
    currentWindow.isMaximized().then(
      (v) => {
        if (n === reads.current) setMaximized(v)
      },
      () => {},
    )
  }, [])

  useEffect(() => {
    readMaximized()
    const stopResize = currentWindow.onResized(() => readMaximized())
    const stopFocus = currentWindow.onFocusChanged((focused) => {
      if (focused) readMaximized()
    })
    return () => {
      stopResize()
      stopFocus()
    }
  }, [readMaximized])

  const run = (op: () => Promise<void>) => {
    op().then(
      () => setFailed(false),
      () => setFailed(true),
    )
  }

  const onGripDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button !== 0) return
    e.preventDefault()
    // The second press of a double-click maximizes or restores instead of dragging.
    run(e.detail === 2 ? currentWindow.toggleMaximize : currentWindow.startDragging)
  }

  return (
    <div className={cx('kvd-titlebar', failed && 'is-failed')} title={failed ? WINDOW_CONTROL_FAILED : undefined}>
      <div className="kvd-titlebar-grip" onMouseDown={onGripDown} />
      {failed ? (
        <span className="kvd-titlebar-status" role="status" lang="en">
          {WINDOW_CONTROL_FAILED}
        </span>
      ) : null}
      <div className="kvd-window-controls" role="group" aria-label="Window controls" lang="en">
        <button type="button" className="kvd-window-button" aria-label="Minimize window" title="Minimize window" onClick={() => run(currentWindow.minimize)}>
          <MinimizeIcon />
        </button>
        <button
          type="button"
          className="kvd-window-button"
          aria-label={maximized ? 'Restore window' : 'Maximize window'}
          title={maximized ? 'Restore window' : 'Maximize window'}
          onClick={() => run(currentWindow.toggleMaximize)}
        >
          {maximized ? <RestoreIcon /> : <MaximizeIcon />}
        </button>
        <button
          type="button"
          className="kvd-window-button is-close"
          aria-label="Close window"
          title="Close window (Alt+F4)"
          onClick={() =>
            run(() =>
              currentWindow.close().catch((error: unknown) => {
                console.error('Failed to close window:', error)
                throw error
              }),
            )
          }
        >
          <CrossIcon />
        </button>
      </div>
    </div>
  )
}
