// The page's first script, a small one of its own: the browser runs it while it still compiles the
// main script (main.tsx), so what the first render needs and can be done without the page's
// modules is done by then. The build puts it before the main script (vite.config.ts).
import { applyInstalledFonts } from './frame/fontList'
import { warmFormatters } from './i18n/locale'
import FormatterWarmUp from './i18n/formatterWarmUp?worker&inline'

applyInstalledFonts(document)
try {
  new FormatterWarmUp()
} catch {
  // No worker here: the same work on this thread, still ahead of the first render.
  warmFormatters()
}
