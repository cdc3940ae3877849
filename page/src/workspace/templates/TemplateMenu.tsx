// A template menu behind a button: the rows, the empty text, "Save as template…" with an optional
// note about templates, an optional "Save as default", the reset item and the name prompt. The
// caller owns the list; each action gives an error text to show, or null.
import { useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react'
import { createPortal } from 'react-dom'
import { ChevronDownIcon, cx } from '../../frame/kit'
import { AnchoredPopover, MenuItem, MenuSeparator, MenuTitle, anchorBelow, popoverHostOf, type Anchor } from '../kit'
import { TemplateNamePrompt } from './TemplateNamePrompt'
import { TemplateRow } from './TemplateRow'
import './templates.css'

export interface TemplateMenuTexts {
  /** The footer button's text; the mini button's label unless `label` is given. */
  readonly button: string
  /** A title over the rows. */
  readonly title?: string
  readonly empty: string
  readonly saveAs: string
  /** Shown when the menu offers `onSaveDefault`. */
  readonly saveDefault?: string
  readonly reset: string
  /** The info button beside "Save as template…" and its note. */
  readonly about?: { readonly label: string; readonly note: string }
  readonly renameTitle: (name: string) => string
  readonly placeholder: string
  readonly cancel: string
  readonly save: string
  /** Shown in the prompt for a name that is empty once cleaned. */
  readonly enterName: string
}

export interface TemplateMenuEntry {
  readonly name: string
  readonly inUse: boolean
}

export interface TemplateMenuProps {
  variant: 'footer' | 'mini'
  texts: TemplateMenuTexts
  rows: readonly TemplateMenuEntry[]
  /** The mini button's label (default: the button text). */
  label?: string
  /** The mini button's icon (default: the template icon). */
  icon?: ReactNode
  className?: string
  /** Apply buttons and the reset item are disabled while the target is locked. */
  locked?: boolean
  /** Called when the menu opens, before its rows are shown. */
  onOpen?: () => void
  onApply: (name: string) => void
  /** Saves under the cleaned name; an error text keeps the prompt open and shows it. */
  onSave: (name: string) => string | null
  onRename: (from: string, to: string) => string | null
  /** An error text is shown in the menu and the row comes back. */
  onDelete: (name: string) => string | null
  /** Success closes the menu; an error text stays shown in the menu. */
  onSaveDefault?: () => string | null
  onReset: () => void
  /** Another name length: the prompt then only trims the name. */
  nameLimit?: number
  dir?: 'ltr' | 'rtl'
  lang?: string
  /** The prompt's text direction, when it differs from the menu's. */
  promptDir?: 'ltr' | 'rtl'
}

type Prompt = { readonly kind: 'save' } | { readonly kind: 'rename'; readonly name: string }

export function TemplateMenu(props: TemplateMenuProps) {
  const { variant, texts, rows, locked = false, dir, lang } = props
  const button = useRef<HTMLButtonElement | null>(null)
  const [menu, setMenu] = useState<Anchor | null>(null)
  const [prompt, setPrompt] = useState<{ at: Anchor; what: Prompt } | null>(null)
  const [error, setError] = useState<string | null>(null)
  const label = props.label ?? texts.button

  const anchor = (): Anchor | null => {
    const el = button.current
    const host = popoverHostOf(el)
    return el && host ? anchorBelow(host, el, 'below') : null
  }
  const close = (refocus = false) => {
    setMenu(null)
    setError(null)
    if (refocus) button.current?.focus({ preventScroll: true })
  }
  const toggle = () => {
    if (menu) {
      close()
      return
    }
    const at = anchor()
    if (!at) return
    props.onOpen?.()
    setError(null)
    setMenu(at)
  }
  const openPrompt = (what: Prompt) => {
    const at = menu ?? anchor()
    close()
    if (at) setPrompt({ at, what })
  }
  // Tab past the last button, or Shift+Tab before the first, leaves the menu for its button.
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Tab') return
    const buttons = [...e.currentTarget.querySelectorAll<HTMLButtonElement>('button')].filter((b) => !b.disabled)
    const edge = e.shiftKey ? buttons[0] : buttons[buttons.length - 1]
    if (edge && e.target === edge) {
      e.preventDefault()
      close(true)
    }
  }

  return (
    <>
      {variant === 'footer' ? (
        <button
          ref={button}
          type="button"
          className={cx('kvw-button', 'kvw-template-button', props.className)}
          aria-haspopup="menu"
          aria-expanded={menu !== null}
          onClick={toggle}
        >
          {texts.button}
          <ChevronDownIcon />
        </button>
      ) : (
        <button
          ref={button}
          type="button"
          className={cx('kvw-bar-button kvw-dt-button', 'kvw-template-mini', menu && 'is-open', props.className)}
          aria-label={label}
          title={label}
          aria-haspopup="menu"
          aria-expanded={menu !== null}
          onClick={toggle}
        >
          {props.icon ?? <TemplateIcon />}
        </button>
      )}
      {menu && (
        <AnchoredPopover anchor={menu} owner={button.current} label={texts.title ?? label} onClose={() => close()} className="kvw-pop kvw-menu kvw-template-menu" dir={dir} lang={lang}>
          <div onKeyDown={onKeyDown}>
            {texts.title !== undefined && <MenuTitle>{texts.title}</MenuTitle>}
            {rows.length === 0 ? (
              <p className="kvw-template-empty">{texts.empty}</p>
            ) : (
              rows.map((row) => (
                <TemplateRow
                  key={row.name}
                  name={row.name}
                  inUse={row.inUse}
                  locked={locked}
                  onApply={() => {
                    close()
                    props.onApply(row.name)
                  }}
                  onRename={() => openPrompt({ kind: 'rename', name: row.name })}
                  onDelete={() => {
                    const problem = props.onDelete(row.name)
                    setError(problem)
                    return problem === null
                  }}
                />
              ))
            )}
            <MenuSeparator />
            {texts.about ? (
              <SaveWithInfo label={texts.saveAs} about={texts.about} onSelect={() => openPrompt({ kind: 'save' })} />
            ) : (
              <MenuItem label={texts.saveAs} onSelect={() => openPrompt({ kind: 'save' })} />
            )}
            {props.onSaveDefault && texts.saveDefault !== undefined && (
              <MenuItem
                label={texts.saveDefault}
                onSelect={() => {
                  const problem = props.onSaveDefault!()
                  if (problem === null) close()
                  else setError(problem)
                }}
              />
            )}
            <MenuSeparator />
            <MenuItem
              label={texts.reset}
              disabled={locked}
              onSelect={() => {
                close()
                props.onReset()
              }}
            />
            {error !== null && (
              <p className="kvw-row-error kvw-template-error" role="alert">
                {error}
              </p>
            )}
          </div>
        </AnchoredPopover>
      )}
      {prompt && (
        <TemplateNamePrompt
          anchor={prompt.at}
          owner={button.current}
          texts={{
            title: prompt.what.kind === 'save' ? texts.saveAs : texts.renameTitle(prompt.what.name),
            placeholder: texts.placeholder,
            cancel: texts.cancel,
            save: texts.save,
            empty: texts.enterName,
          }}
          initial={prompt.what.kind === 'rename' ? prompt.what.name : ''}
          limit={props.nameLimit}
          onSubmit={(name) => {
            const what = prompt.what
            return what.kind === 'save' ? props.onSave(name) : props.onRename(what.name, name)
          }}
          onClose={() => setPrompt(null)}
          dir={props.promptDir ?? dir}
          lang={lang}
        />
      )}
    </>
  )
}

/** Where the note goes: 10 px beside the menu, its top 12 px above the row, kept clear of the host's bottom. */
export function aboutPlacement(menu: DOMRect, row: DOMRect, host: DOMRect, width = 280): { left: number; top: number } {
  const right = menu.right + 10
  const left = right + width <= host.right ? right : menu.left - 10 - width
  const top = Math.min(Math.max(row.top - 12, host.top + 8), host.bottom - 180)
  return { left: left - host.left, top: Math.max(8, top - host.top) }
}

/** "Save as template…" with an info button whose note shows on hover, focus or click. */
function SaveWithInfo({ label, about, onSelect }: { label: string; about: { label: string; note: string }; onSelect: () => void }) {
  const id = 'kvw-about' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const row = useRef<HTMLDivElement | null>(null)
  const [shown, setShown] = useState(false)
  const [at, setAt] = useState<{ host: HTMLElement; left: number; top: number } | null>(null)
  useLayoutEffect(() => {
    const el = row.current
    const menu = el?.closest<HTMLElement>('.kvw-template-menu')
    const host = popoverHostOf(menu ?? null)
    if (!shown || !el || !menu || !host) {
      setAt(null)
      return
    }
    setAt({ host, ...aboutPlacement(menu.getBoundingClientRect(), el.getBoundingClientRect(), host.getBoundingClientRect()) })
  }, [shown])
  return (
    <div ref={row} className="kvw-template-save-row">
      <MenuItem label={label} onSelect={onSelect} />
      <button
        type="button"
        className="kvw-icon-button kvw-template-info"
        aria-label={about.label}
        aria-describedby={shown ? id : undefined}
        aria-expanded={shown}
        onPointerEnter={() => setShown(true)}
        onPointerLeave={() => setShown(false)}
        onFocus={() => setShown(true)}
        onBlur={() => setShown(false)}
        onClick={() => setShown(true)}
      >
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" focusable="false">
          <circle cx="8" cy="8" r="6.5" fill="none" stroke="currentColor" strokeWidth="1.3" />
          <path d="M8 7v4.2M8 4.6v.1" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
        </svg>
      </button>
      {shown && at
        ? createPortal(
            <div id={id} role="tooltip" className="kvw-template-about" style={{ left: at.left, top: at.top }} dir={row.current?.closest('[dir]')?.getAttribute('dir') ?? undefined}>
              <strong className="kvw-template-about-title">{about.label}</strong>
              <p>{about.note}</p>
            </div>,
            at.host,
          )
        : null}
    </div>
  )
}

function TemplateIcon() {
  return (
    <svg className="kvw-dt-icon" viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
      <path d="M5 4h10l4 4v12H5z" />
      <path d="M15 4v4h4M8 12h8M8 16h6" />
    </svg>
  )
}
