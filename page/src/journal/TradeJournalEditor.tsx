// The notes of one closed trade: up to four pictures, stored the moment they are added or
// removed, and a comment with font, size and colour, stored on Save.
import { useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type CSSProperties, type DragEvent, type KeyboardEvent } from 'react'
import { CrossIcon, cx } from '../frame/kit'
import { useDictionary, useLocale } from '../i18n/context'
import { DEFAULT_TEXT_SIZE, commentToHtml, cssFontFamily, readEditorContent } from './commentFormat'
import { readTypingStyle, storeTypingStyle, type TypingStyle } from './editorPrefs'
import { JOURNAL_EDITOR_TEXT, journalErrorText } from './editorText'
import {
  addTradeImage,
  journalErrorCode,
  pickImageFiles,
  readFileAsBase64,
  readTradeJournal,
  removeTradeImage,
  writeTradeComment,
  type JournalErrorCode,
  type JournalKey,
  type JournalPicture,
} from './journalClient'
import { JournalTextToolbar } from './JournalTextToolbar'
import { PictureViewer } from './PictureViewer'
import { caretAtPoint, insertLineBreak, insertPlainText } from './richEdit'
import { unsavedComments } from './unsavedComments'
import './journalEditor.css'

export const MAX_TRADE_PICTURES = 4
export const PICTURE_ACCEPT = 'image/png,image/jpeg,image/gif,image/webp,image/bmp'

export interface TradeJournalEditorProps {
  journalKey: JournalKey
  /** After Save or Cancel. */
  onClose: () => void
  /** After every stored change: a picture added or removed, a changed comment saved. */
  onChanged?: () => void
  /** When false: no page-wide paste of pictures, no toolbar and no viewer. */
  active?: boolean
}

const sameKey = (a: JournalKey, b: JournalKey) => a.login === b.login && a.server === b.server && a.trade === b.trade

/** Inside a hidden part of the page (a trading tab in the background, a closed panel). */
function hiddenPart(el: HTMLElement): boolean {
  if (el.closest('[hidden],[inert]')) return true
  const check = (el as HTMLElement & { checkVisibility?: () => boolean }).checkVisibility
  return typeof check === 'function' ? !check.call(el) : false
}

const hasImageFile = (data: DataTransfer | null) =>
  !!data && (Array.from(data.items ?? []).some((i) => i.kind === 'file' && i.type.startsWith('image/')) || Array.from(data.files ?? []).some((f) => f.type.startsWith('image/')))

export function TradeJournalEditor({ journalKey, onClose, onChanged, active = true }: TradeJournalEditorProps) {
  const text = useDictionary(JOURNAL_EDITOR_TEXT)
  const locale = useLocale()
  const { login, server, trade } = journalKey

  const [loaded, setLoaded] = useState(false)
  const [pictures, setPictures] = useState<readonly JournalPicture[]>([])
  const [error, setError] = useState<JournalErrorCode | null>(null)
  const [viewer, setViewer] = useState<number | null>(null)
  const [uploads, setUploads] = useState(0)
  const [saving, setSaving] = useState(false)
  const [typing, setTyping] = useState<TypingStyle>(() => readTypingStyle())
  const [blank, setBlank] = useState(true)

  const root = useRef<HTMLDivElement | null>(null)
  const box = useRef<HTMLDivElement | null>(null)
  const fileInput = useRef<HTMLInputElement | null>(null)
  const mounted = useRef(false)
  const keyRef = useRef<JournalKey>(journalKey)
  const picturesRef = useRef(pictures)
  picturesRef.current = pictures
  // The comment of the box's content and the stored one, read by handlers and by the unmount.
  const notes = useRef({ comment: '', saved: '', loaded: false })
  const callbacks = useRef({ onClose, onChanged })
  callbacks.current = { onClose, onChanged }
  const dragFromBox = useRef(false)

  useLayoutEffect(() => {
    mounted.current = true
    return () => {
      mounted.current = false
    }
  }, [])

  const showComment = (stored: string) => {
    // Only the comment format's sanitised or escaped markup is ever put into the box.
    if (box.current) box.current.innerHTML = commentToHtml(stored)
    notes.current.comment = stored
    setBlank(readEditorContent(box.current?.innerHTML ?? '').plain === '')
  }

  const readBox = () => {
    const read = readEditorContent(box.current?.innerHTML ?? '')
    notes.current.comment = read.comment
    setBlank(read.plain === '')
  }

  useEffect(() => {
    const key: JournalKey = { login, server, trade }
    keyRef.current = key
    let current = true
    notes.current = { comment: '', saved: '', loaded: false }
    setLoaded(false)
    setPictures([])
    setError(null)
    setViewer(null)
    showComment('')
    const finish = (stored: string, images: readonly JournalPicture[], failure: JournalErrorCode | null) => {
      const draft = unsavedComments.get(key)
      // Pictures added while the read was on its way stay.
      setPictures((added) => [...images, ...added.filter((p) => !images.some((i) => i.id === p.id))].slice(0, MAX_TRADE_PICTURES))
      setError(failure)
      notes.current.saved = stored
      showComment(draft ?? stored)
      notes.current.loaded = true
      setLoaded(true)
    }
    readTradeJournal(key).then(
      (entry) => current && finish(entry.comment, entry.images, null),
      (e: unknown) => current && finish('', [], journalErrorCode(e)),
    )
    return () => {
      current = false
      const n = notes.current
      if (n.loaded) unsavedComments.keep(key, n.comment, n.saved)
    }
  }, [login, server, trade])

  const stillFor = (key: JournalKey) => mounted.current && sameKey(keyRef.current, key)

  const addFiles = async (files: readonly File[]) => {
    if (files.length === 0) return
    const key = keyRef.current
    setUploads((n) => n + 1)
    setError(null)
    const stored: JournalPicture[] = []
    try {
      for (const file of files) stored.push(await addTradeImage(key, await readFileAsBase64(file)))
    } catch (e) {
      if (stillFor(key)) setError(journalErrorCode(e))
    }
    if (stored.length > 0) {
      callbacks.current.onChanged?.()
      // A trade opened meanwhile (same trade text, other account or server included) never gets them.
      if (stillFor(key)) setPictures((list) => [...list, ...stored].slice(0, MAX_TRADE_PICTURES))
    }
    if (mounted.current) setUploads((n) => n - 1)
  }
  const addFilesRef = useRef(addFiles)
  addFilesRef.current = addFiles

  useEffect(() => {
    if (!active) return
    const onPaste = (e: globalThis.ClipboardEvent) => {
      const el = root.current
      if (!el || hiddenPart(el)) return
      const files = pickImageFiles(e.clipboardData?.files, MAX_TRADE_PICTURES - picturesRef.current.length)
      if (files.length === 0) return
      e.preventDefault()
      void addFilesRef.current(files)
    }
    document.addEventListener('paste', onPaste)
    return () => document.removeEventListener('paste', onPaste)
  }, [active])

  const remove = async (picture: JournalPicture) => {
    const key = keyRef.current
    setError(null)
    try {
      await removeTradeImage(key, picture.id)
      callbacks.current.onChanged?.()
      if (stillFor(key)) setPictures((list) => list.filter((p) => p.id !== picture.id))
    } catch (e) {
      if (stillFor(key)) setError(journalErrorCode(e))
    }
  }

  const save = async () => {
    const key = keyRef.current
    const comment = notes.current.comment
    const changed = comment !== notes.current.saved
    setSaving(true)
    setError(null)
    try {
      if (changed) await writeTradeComment(key, comment)
      unsavedComments.drop(key)
      if (changed) callbacks.current.onChanged?.()
      if (!stillFor(key)) return
      notes.current.saved = comment
      callbacks.current.onClose()
    } catch (e) {
      if (stillFor(key)) setError(journalErrorCode(e))
    } finally {
      if (mounted.current) setSaving(false)
    }
  }

  const cancel = () => {
    showComment(notes.current.saved)
    unsavedComments.drop(keyRef.current)
    callbacks.current.onClose()
  }

  const onBoxKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    // A new line is a line break, never a new block: the stored text keeps exactly the lines typed.
    if (e.key === 'Enter' && !e.nativeEvent.isComposing) {
      e.preventDefault()
      insertLineBreak()
    }
  }

  const onBoxPaste = (e: ClipboardEvent<HTMLDivElement>) => {
    e.preventDefault()
    // Pictures are taken by the page-wide listener; text comes in without outside formatting.
    if (hasImageFile(e.clipboardData)) return
    insertPlainText(e.clipboardData.getData('text/plain'))
  }

  const onBoxDrop = (e: DragEvent<HTMLDivElement>) => {
    if (dragFromBox.current) return
    e.preventDefault()
    const dropped = e.dataTransfer.getData('text/plain')
    if (!dropped || !box.current) return
    box.current.focus({ preventScroll: true })
    if (caretAtPoint(box.current, e.clientX, e.clientY)) insertPlainText(dropped)
  }

  const free = MAX_TRADE_PICTURES - pictures.length
  const uploading = uploads > 0
  const limit = locale.integer(MAX_TRADE_PICTURES)
  const viewerIndex = viewer === null || pictures.length === 0 ? null : Math.min(viewer, pictures.length - 1)
  const boxStyle: CSSProperties = {
    fontFamily: typing.font ? cssFontFamily(typing.font) : undefined,
    fontSize: (typing.size ?? DEFAULT_TEXT_SIZE) + 'px',
  }

  return (
    <div ref={root} className="kvd-tj">
      <section className="kvd-tj-pictures" aria-label={text.screenshotAria}>
        <div className={cx('kvd-tj-frame', pictures.length > 0 && 'has-pictures', 'is-n' + pictures.length)}>
          {pictures.length === 0 ? (
            <div className="kvd-tj-place">
              <PictureIcon />
              <strong>{text.screenshotPlace}</strong>
              <span>{loaded ? text.pasteHint : text.loading}</span>
            </div>
          ) : (
            pictures.map((p, i) => {
              const position = locale.integer(i + 1)
              return (
                <div key={p.id} className="kvd-tj-cell">
                  <button type="button" className="kvd-tj-open" aria-label={text.openImage(position, locale.integer(pictures.length))} onClick={() => setViewer(i)}>
                    <img src={p.src} alt="" draggable={false} />
                  </button>
                  <button type="button" className="kvd-tj-remove" aria-label={text.removeImage(position)} title={text.removeImage(position)} onClick={() => void remove(p)}>
                    <CrossIcon />
                  </button>
                </div>
              )
            })
          )}
        </div>
        <div className="kvd-tj-bar">
          <button type="button" className="kvd-button" disabled={uploading || free <= 0} onClick={() => fileInput.current?.click()}>
            {text.browse}
          </button>
          <span className="kvd-tj-count">{free <= 0 ? text.full(limit) : text.count(locale.integer(pictures.length), limit)}</span>
          <input
            ref={fileInput}
            type="file"
            accept={PICTURE_ACCEPT}
            multiple
            hidden
            tabIndex={-1}
            onChange={(e) => {
              const chosen = pickImageFiles(e.currentTarget.files, MAX_TRADE_PICTURES - picturesRef.current.length)
              e.currentTarget.value = ''
              void addFiles(chosen)
            }}
          />
        </div>
      </section>

      <hr className="kvd-tj-rule" />

      <section className="kvd-tj-comment">
        <div className="kvd-tj-comment-head">
          <h3 className="kvd-tj-title">{text.commentTitle}</h3>
          {active && (
            <JournalTextToolbar
              text={text}
              box={box}
              disabled={!loaded}
              baseSize={typing.size ?? DEFAULT_TEXT_SIZE}
              onStyled={readBox}
              onTypingStyle={(change) => setTyping(storeTypingStyle(change))}
            />
          )}
        </div>
        <div className="kvd-tj-box-wrap">
          <div
            ref={box}
            className="kvd-tj-box"
            role="textbox"
            aria-multiline="true"
            aria-label={text.commentAria}
            aria-placeholder={text.commentPlaceholder}
            contentEditable={loaded}
            suppressContentEditableWarning
            spellCheck
            dir="auto"
            style={boxStyle}
            onInput={readBox}
            onKeyDown={onBoxKeyDown}
            onPaste={onBoxPaste}
            onDrop={onBoxDrop}
            onDragStart={() => (dragFromBox.current = true)}
            onDragEnd={() => (dragFromBox.current = false)}
          />
          {blank && (
            <span className="kvd-tj-placeholder" style={boxStyle} aria-hidden="true">
              {text.commentPlaceholder}
            </span>
          )}
        </div>
      </section>

      {error && (
        <p className="kvd-tj-error" role="alert">
          {journalErrorText(text, error)}
        </p>
      )}

      <div className="kvd-tj-footer">
        <button type="button" className="kvd-button" disabled={saving} onClick={cancel}>
          {text.cancel}
        </button>
        <button type="button" className="kvd-button is-primary" disabled={!loaded || saving} onClick={() => void save()}>
          {text.save}
        </button>
      </div>

      {active && viewerIndex !== null && (
        <PictureViewer text={text} pictures={pictures} index={viewerIndex} onIndex={setViewer} onClose={() => setViewer(null)} container={root.current?.closest('.kvd') ?? null} />
      )}
    </div>
  )
}

function PictureIcon() {
  return (
    <svg className="kvd-icon kvd-tj-place-icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.5} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <rect x="3" y="5" width="18" height="14" rx="2.5" />
      <circle cx="9" cy="10" r="1.6" />
      <path d="M4 17l5-4.5 3.5 3 3-2.5L20 17" />
    </svg>
  )
}
