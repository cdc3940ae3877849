// A short notice over the chart: shown whenever its text changes, fading from 2.6 s and gone at 3 s.
import { useEffect, useState } from 'react'
import { cx } from '../../frame/kit'
import { useLocale } from '../../i18n/context'

export const NOTICE_MS = 3000

export function FadingNotice({ text, className }: { text: string | null; className: string }) {
  const { dir } = useLocale()
  const [shown, setShown] = useState<{ text: string; n: number } | null>(null)
  useEffect(() => {
    if (!text) {
      setShown(null)
      return
    }
    setShown((s) => ({ text, n: (s?.n ?? 0) + 1 }))
    const timer = setTimeout(() => setShown(null), NOTICE_MS)
    return () => clearTimeout(timer)
  }, [text])
  if (!shown) return null
  return (
    <div key={shown.n} className={cx('kvw-fading', className)} role="status" dir={dir}>
      {shown.text}
    </div>
  )
}
