// The language of every text: the offered languages, the configured one (`locale`) shown as chosen.
import { createSignal, For, useContext } from "solid-js";

import { I18nContext } from "../foundation/i18n-context";
import type { LocaleEntry } from "../foundation/locale-dictionary";

export function LanguageSelect(props: { locale: string }) {
  const i18n = useContext(I18nContext);
  const [locales, setLocales] = createSignal<LocaleEntry[]>();
  i18n.enumerateLocales().then(setLocales, (error) => console.error("[LanguageSelect] no languages:", error));

  // The language that took effect, or the first entry when it is none of those offered.
  const shown = () => {
    const entries = locales() ?? [];
    return entries.find((entry) => entry.locale === props.locale)?.locale ?? entries[0]?.locale;
  };

  const choose = async (select: HTMLSelectElement) => {
    await i18n.updateDict(select.value, i18n.dict).catch((error) => console.error("[LanguageSelect] not changed:", error));
    // Also when the configured locale stays as it was: the select must not go on showing a language
    // that could not be loaded.
    select.value = shown() ?? "";
  };

  return (
    <select class="grow p-1 bg-inherit border-2 rounded" onChange={(event) => void choose(event.currentTarget)}>
      <For each={locales()}>
        {(entry) => (
          <option class="bg-black" value={entry.locale} selected={entry.locale === shown()}>
            {entry.name}
          </option>
        )}
      </For>
    </select>
  );
}
