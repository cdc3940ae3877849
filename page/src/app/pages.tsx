// The places where the pages of the dashboard view mount. A page that is not built yet shows its
// title over an empty region and nothing else.
import { useDictionary } from '../i18n/context'
import { NAV_TEXT } from '../frame/navText'
import type { PageId } from './navGroups'

export function PendingPage({ page, titleId }: { page: PageId; titleId: string }) {
  const nav = useDictionary(NAV_TEXT)
  return (
    <div className="kvd-page kvd-page-pending" data-page={page}>
      <header className="kvd-page-head">
        <div className="kvd-page-heading">
          <h1 id={titleId} className="kvd-page-title">
            {nav.nav[page]}
          </h1>
        </div>
      </header>
      <div className="kvd-pending-region" />
    </div>
  )
}
