// Loaded before React: the developer-tools hook React reports each commit to, so the benchmark
// can tell which trade rows a commit drew again.
type Root = { current: unknown }
const hook = {
  supportsFiber: true,
  renderers: new Map(),
  lastRoot: null as Root | null,
  inject: () => 1,
  onCommitFiberRoot(_id: number, root: Root) {
    hook.lastRoot = root
  },
  onCommitFiberUnmount() {},
  onPostCommitFiberRoot() {},
  checkDCE() {},
}
;(globalThis as unknown as { __REACT_DEVTOOLS_GLOBAL_HOOK__: typeof hook }).__REACT_DEVTOOLS_GLOBAL_HOOK__ = hook
export const commits = hook
