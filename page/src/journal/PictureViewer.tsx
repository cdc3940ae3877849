// A trade's pictures over the whole window, one at a time. Its keys come before every other
// handler of the window, so Escape closes the viewer and not the drawer behind it.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react'
import { createPortal } from 'react-dom'
import { CrossIcon } from '../frame/kit'
import { useLocale } from '../i18n/context'
import { cycleTab, focusQuietly } from '../workspace'
import type { JournalEditorText } from './editorText'
import type { JournalPicture } from './journalClient'

export interface PictureViewerProps {
  text: JournalEditorText
  pictures: readonly JournalPicture[]
  index: number
  onIndex: (index: number) => void
  onClose: () => void
  /** Where the viewer is placed: the page's root element (default: the document's body). */
  container?: Element | null
}

export function PictureViewer({ text, pictures, index, onIndex, onClose, container }: PictureViewerProps) {
  const locale = useLocale()
  const dialog = useRef<HTMLDivElement | null>(null)
  const closeButton = useRef<HTMLButtonElement | null>(null)
  // The picture's proportions, once it has loaded, for the picture they were read from.
  const [shape, setShape] = useState<{ src: string; ratio: number } | null>(null)
  const count = pictures.length
  const at = Math.min(Math.max(0, index), count - 1)
  const picture = pictures[at]
  const latest = useRef({ at, count, onIndex, onClose })
  latest.current = { at, count, onIndex, onClose }

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { at, count, onIndex, onClose } = latest.current
      let handled = true
      if (e.key === 'Escape') onClose()
      else if ((e.key === 'ArrowLeft' || e.key === 'ArrowRight') && count > 1) onIndex((at + (e.key === 'ArrowRight' ? 1 : -1) + count) % count)
      else if (e.key === 'Tab' && dialog.current) cycleTab(dialog.current, e.shiftKey)
      else handled = false
      if (!handled) return
      e.preventDefault()
      e.stopImmediatePropagation()
    }
    window.addEventListener('keydown', onKey, true)
    return () => window.removeEventListener('keydown', onKey, true)
  }, [])

  // Focus goes into the viewer and back to where it was when the viewer closes.
  useLayoutEffect(() => {
    const before = document.activeElement
    focusQuietly(closeButton.current)
    return () => {
      if (before instanceof HTMLElement && before.isConnected) focusQuietly(before)
    }
  }, [])

  if (!picture) return null
  const ratio = shape?.src === picture.src ? shape.ratio : null
  const position = locale.integer(at + 1)
  const total = locale.integer(count)
  const step = (by: number) => onIndex((at + by + count) % count)
  const view = (
    <div
      ref={dialog}
      className="kvd-tj-viewer"
      role="dialog"
      aria-modal="true"
      aria-label={text.viewerAria}
      dir={locale.dir}
      lang={locale.tag}
      data-drawer-trigger=""
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose()
      }}
    >
      {count > 1 && (
        <button type="button" className="kvd-tj-viewer-step is-prev" aria-label={text.prev} title={text.prev} onClick={() => step(-1)}>
          <ChevronIcon />
        </button>
      )}
      <figure className="kvd-tj-viewer-figure" style={ratio ? ({ '--kvd-tj-ratio': ratio } as CSSProperties) : undefined}>
        <img
          className="kvd-tj-viewer-img"
          src={picture.src}
          alt={text.openImage(position, total)}
          draggable={false}
          onLoad={(e) => {
            const img = e.currentTarget
            if (img.naturalWidth > 0 && img.naturalHeight > 0) setShape({ src: picture.src, ratio: img.naturalWidth / img.naturalHeight })
          }}
        />
        <button ref={closeButton} type="button" className="kvd-tj-viewer-close" aria-label={text.viewerClose} title={text.viewerClose} onClick={onClose}>
          <CrossIcon />
        </button>
      </figure>
      {count > 1 && (
        <button type="button" className="kvd-tj-viewer-step is-next" aria-label={text.next} title={text.next} onClick={() => step(1)}>
          <ChevronIcon />
        </button>
      )}
    </div>
  )
  const host = container ?? (typeof document === 'undefined' ? null : document.body)
  return host ? createPortal(view, host) : view
}

function ChevronIcon() {
  return (
    <svg className="kvd-icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="M14.5 6l-6 6 6 6" />
    </svg>
  )
}
