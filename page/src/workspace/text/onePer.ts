// One value per dictionary entry, made on first use: the engines compare what the page hands them
// by identity, so a language's function or texts must stay the same object across renders.

/** `make` of each language's entry, made once and kept for as long as the entry lives. */
export function onePer<K extends object, V>(make: (entry: K) => V): (entry: K) => V {
  const made = new WeakMap<K, V>()
  return (entry) => {
    let v = made.get(entry)
    if (v === undefined) {
      v = make(entry)
      made.set(entry, v)
    }
    return v
  }
}
