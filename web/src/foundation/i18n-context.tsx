// Hands the language's lookup to every page; a new lookup is published whenever the language changes.
import { createContext, createSignal, onMount, Show, useContext, type ParentProps } from "solid-js";

import { ConfigContext } from "./config-context";
import { LocaleDictionary, type DictionarySection, type LocaleEntry } from "./locale-dictionary";

export interface I18nContextValue {
  /**
   * One function for the provider's life that reads the language inside: called in a reactive scope, it
   * looks the text up again after every language change, also when taken out of the context first.
   */
  readonly t: (text: string, section: DictionarySection) => string;
  readonly dict: LocaleDictionary;
  enumerateLocales(): Promise<LocaleEntry[]>;
  /** Chooses the language and puts the locale actually chosen into the live configuration (memory only). */
  updateDict(locale: string, dict: LocaleDictionary): Promise<void>;
}

// Seen only outside the provider, where no page lives.
export const I18nContext = createContext<I18nContextValue>({
  t: () => "",
  get dict() {
    return LocaleDictionary.obj();
  },
  enumerateLocales: async () => [],
  updateDict: async () => {},
});

export function I18nProvider(props: ParentProps) {
  const configContext = useContext(ConfigContext);
  const [ready, setReady] = createSignal(false);
  // Set again at every choice, also of the same instance, so that every lookup made since runs again.
  const [dict, setDict] = createSignal(LocaleDictionary.obj(), { equals: false });

  const value: I18nContextValue = {
    t: (text, section) => dict().t(text, section),
    get dict() {
      return dict();
    },
    enumerateLocales: () => dict().enumerateLocales(),
    async updateDict(locale, next) {
      const chosen = await next.setLocale(locale);
      setDict(next);
      configContext?.setConfig("locale", chosen);
    },
  };

  onMount(async () => {
    try {
      await value.updateDict(configContext?.config.locale ?? "", LocaleDictionary.obj());
      // The language found at start stands in for a stored one that is gone or was never chosen: no
      // change of the user's, so nothing to write.
      configContext?.takeLocaleAsStored();
    } catch (error) {
      // English needs no dictionary: the pages still show.
      console.error("[I18nProvider] the language could not be set:", error);
    }
    setReady(true);
  });

  return (
    <Show when={ready()}>
      <I18nContext.Provider value={value}>{props.children}</I18nContext.Provider>
    </Show>
  );
}
