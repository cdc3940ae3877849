// The install command shown after every text of the python category.
import { useDictionary } from '../i18n/context'
import { LIVE_ACCOUNT_TEXT } from './accountText'
import { INSTALL_COMMAND, needsInstallHint } from './errors'

export function InstallHint({ code }: { code: string }) {
  const t = useDictionary(LIVE_ACCOUNT_TEXT)
  if (!needsInstallHint(code)) return null
  return (
    <p className="kvd-install-hint">
      <span>{t.installCommand}</span>{' '}
      <code dir="ltr">{INSTALL_COMMAND}</code>
    </p>
  )
}
