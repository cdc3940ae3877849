// Run in the page before its app renders (the first-paint benches inject it): notes when the
// Dashboard's title first enters the document and when the frame that first holds it has been
// laid out, just before its paint, and marks the title for Element Timing where the browser has
// it. Returns null until the page's root exists, then whether the Dashboard was already there
// (too late to time it).
(() => {
  if (!document.getElementById('root') && document.readyState !== 'loading') return null
  if (globalThis.__kvDashboard) return globalThis.__kvDashboard.late
  const probe = (globalThis.__kvDashboard = { inserted: null, painted: null, late: false })
  const found = () => {
    const title = document.querySelector('.kvd-dashboard-view .kvd-page-title')
    if (!title) return false
    title.setAttribute('elementtiming', 'kv-dashboard')
    probe.inserted = performance.now()
    // Resize observers run inside the frame's rendering update, once its layout is done: the
    // first call comes in the frame that first draws the title (a later task can wait behind the
    // app's start-up work).
    const sized = new ResizeObserver(() => {
      probe.painted ??= performance.now()
      sized.disconnect()
    })
    sized.observe(title)
    return true
  }
  if (found()) {
    probe.late = true
    return true
  }
  const watch = new MutationObserver(() => found() && watch.disconnect())
  watch.observe(document, { childList: true, subtree: true })
  return false
})()
