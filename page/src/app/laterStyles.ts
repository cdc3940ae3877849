// Every style sheet of the page not already placed by styleOrder.ts, after those, in the order of
// its path (a glob's imports are hoisted, so they live in a module of their own).
import.meta.glob('../**/*.css', { eager: true })
