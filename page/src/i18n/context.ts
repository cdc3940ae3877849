// The current language travels through the component tree as its formatter set.
import { createContext, useContext } from 'react'
import type { Dictionary } from './languages'
import { makeLocale, type Locale } from './locale'

export const LocaleContext = createContext<Locale>(makeLocale('en'))

export function useLocale(): Locale {
  return useContext(LocaleContext)
}

/** The current language's entry of a dictionary. */
export function useDictionary<T>(dictionary: Dictionary<T>): T {
  return dictionary[useLocale().locale]
}
