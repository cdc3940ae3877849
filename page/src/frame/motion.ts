// Whether the page may run an animation from script. CSS transitions are stilled by the style sheet;
// animations started in script must ask here.

/** The class the frame root carries while the user's Reduce motion setting is on. */
export const STILL_CLASS = 'is-still'

export const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)'

/** False under the system's reduced-motion preference or inside a frame with Reduce motion on. */
export function motionAllowed(element: Element | null): boolean {
  if (element?.closest('.' + STILL_CLASS)) return false
  try {
    if (typeof matchMedia === 'function' && matchMedia(REDUCED_MOTION_QUERY).matches) return false
  } catch {
    // A failing media query asks for nothing.
  }
  return true
}

/** Runs a script animation when motion is allowed and the element can animate; else nothing. */
export function animateIfAllowed(
  element: HTMLElement | null,
  keyframes: Keyframe[],
  options: KeyframeAnimationOptions,
): Animation | null {
  if (!element || typeof element.animate !== 'function' || !motionAllowed(element)) return null
  try {
    return element.animate(keyframes, options)
  } catch {
    return null
  }
}
