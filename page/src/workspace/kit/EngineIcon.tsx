// Icons of the chart engine's namespace (`QZ.ICONS`, SVG bodies on a 28-unit grid), looked up by
// name; a name the engine does not know shows a glyph instead.

/** Whatever carries the engine's tool namespace: a chart engine, or nothing. */
export interface IconSource {
  readonly qz: { readonly ICONS?: unknown }
}

/** The SVG body of an engine icon, or null when the engine has none by that name. */
export function engineIconBody(engine: IconSource | null | undefined, name: string): string | null {
  const icons = engine?.qz.ICONS
  if (!icons || typeof icons !== 'object') return null
  const body = (icons as Record<string, unknown>)[name]
  return typeof body === 'string' && body.length > 0 ? body : null
}

const FALLBACK_GLYPH = '•'

export function EngineIcon({ engine, name, className }: { engine?: IconSource | null; name: string; className?: string }) {
  const body = engineIconBody(engine, name)
  if (!body) {
    return (
      <span className={className ? 'kvw-glyph ' + className : 'kvw-glyph'} aria-hidden="true" data-icon={name}>
        {FALLBACK_GLYPH}
      </span>
    )
  }
  return (
    <svg
      className={className ? 'kvw-icon ' + className : 'kvw-icon'}
      viewBox="0 0 28 28"
      width="18"
      height="18"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-icon={name}
      // The bodies are the engine's own compiled-in drawings, never outside text.
      dangerouslySetInnerHTML={{ __html: body }}
    />
  )
}
