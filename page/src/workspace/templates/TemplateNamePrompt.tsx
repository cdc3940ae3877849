// The name prompt of the template menus: a small dialog with one text field, Cancel and Save.
// The caller's submit gives an error text to show, or null to close.
import { useId, useState, type FormEvent } from 'react'
import { AnchoredPopover } from '../kit/AnchoredPopover'
import type { Anchor } from '../kit/geometry'
import { templateName } from './namedList'
import './templates.css'

export interface TemplateNamePromptTexts {
  readonly title: string
  readonly placeholder: string
  readonly cancel: string
  readonly save: string
  /** Shown for a name that is empty once cleaned. */
  readonly empty: string
}

export interface TemplateNamePromptProps {
  anchor: Anchor
  owner: HTMLElement | null
  texts: TemplateNamePromptTexts
  initial?: string
  /** Another length: the name is then only trimmed, not cleaned. */
  limit?: number
  onSubmit: (name: string) => string | null
  onClose: () => void
  dir?: 'ltr' | 'rtl'
  lang?: string
}

export const TEMPLATE_NAME_LIMIT = 60

export function TemplateNamePrompt({ anchor, owner, texts, initial = '', limit, onSubmit, onClose, dir, lang }: TemplateNamePromptProps) {
  const id = useId()
  const [text, setText] = useState(initial)
  const [error, setError] = useState<string | null>(null)
  const submit = (e: FormEvent) => {
    e.preventDefault()
    const name = limit === undefined ? templateName(text) : text.trim() || null
    if (name === null) {
      setError(texts.empty)
      return
    }
    const problem = onSubmit(name)
    if (problem === null) onClose()
    else setError(problem)
  }
  return (
    <AnchoredPopover anchor={anchor} owner={owner} label={texts.title} role="dialog" className="kvw-pop kvw-name-prompt" onClose={onClose} focus="input" dir={dir} lang={lang}>
      <form onSubmit={submit}>
        <h3 className="kvw-name-prompt-title" id={id}>
          {texts.title}
        </h3>
        <input
          className="kvw-input kvw-name-prompt-input"
          type="text"
          aria-labelledby={id}
          placeholder={texts.placeholder}
          maxLength={limit ?? TEMPLATE_NAME_LIMIT}
          spellCheck={false}
          autoComplete="off"
          value={text}
          aria-invalid={error !== null || undefined}
          onFocus={(e) => e.currentTarget.select()}
          onChange={(e) => {
            setText(e.target.value)
            setError(null)
          }}
        />
        {error !== null && (
          <p className="kvw-row-error" role="alert">
            {error}
          </p>
        )}
        <div className="kvw-name-prompt-actions">
          <button type="button" className="kvw-button" onClick={onClose}>
            {texts.cancel}
          </button>
          <button type="submit" className="kvw-button is-primary">
            {texts.save}
          </button>
        </div>
      </form>
    </AnchoredPopover>
  )
}
