import { StrictMode } from 'react'
import { createRoot } from 'react-dom/client'
import './index.css'
import { SampleChart } from './chart-engine/sample/SampleChart'

function App() {
  return <SampleChart />
}

const root = document.getElementById('root')
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  )
}
