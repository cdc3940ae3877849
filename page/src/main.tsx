import { StrictMode } from 'react'
import { createRoot } from 'react-dom/client'
import './index.css'
import './app/app.css'
import './settings/settings.css'
import './app/styleOrder'
import { AppRoot, pageEnvironment } from './app/AppRoot'
import { pageSettingsStore } from './settings/settingsStore'
import { preloadParts } from './app/chunks'

const root = document.getElementById('root')
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot env={pageEnvironment()} settings={pageSettingsStore()} />
    </StrictMode>,
  )
  preloadParts()
}
