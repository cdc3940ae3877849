import { StrictMode } from 'react'
import { createRoot } from 'react-dom/client'
import './index.css'
import { FoundationView } from './frame/FoundationView'
import { currentWindowLabel, isLiveShell } from './frame/host'

// Read once: neither the shell's presence nor the window's label changes during a page's life.
const live = isLiveShell()
const windowLabel = currentWindowLabel()

const root = document.getElementById('root')
if (root) {
  createRoot(root).render(
    <StrictMode>
      <FoundationView live={live} windowLabel={windowLabel} />
    </StrictMode>,
  )
}
