// Hands the live configuration to every page, once it has been loaded.
import { createContext, createSignal, onMount, Show, type ParentProps } from "solid-js";
import { createStore, produce, unwrap } from "solid-js/store";

import {
  copyDomainMap,
  loadConfiguration,
  makeDefaultConfiguration,
  sameDomainMaps,
  saveConfiguration,
  type Configuration,
} from "./configuration";
import { DomainConfigUtil, type DomainConfig } from "./domain-config";

type PlainField = Exclude<keyof Configuration, "configOnDomain">;

/** Changes the configuration in memory only; readers update at once. */
export interface ConfigSetter {
  /** Sets one top-level field. */
  <K extends PlainField>(field: K, value: Configuration[K]): void;
  /** Adds the domain at the end of the map, or replaces its entry where it stands. */
  (field: "configOnDomain", name: string, domain: DomainConfig): void;
  /** Changes a plain copy of the configuration in place, which then becomes the live one. */
  (mutator: (config: Configuration) => void): void;
}

export interface ConfigContextValue {
  /** The live configuration; readers update when it changes. */
  config: Configuration;
  setConfig: ConfigSetter;
  saveConfig: typeof saveConfiguration;
}

/** Outside `ConfigProvider` there is no value; pages then skip the work that needs it. */
export const ConfigContext = createContext<ConfigContextValue>();

// The store refuses a path through a member named "__proto__" and merges a new map into the old one
// member by member, passing over "__proto__", "constructor" and "prototype". So domain changes are
// made on a copy, and a map that differs replaces the live one whole.
function makeLiveConfiguration(): [Configuration, ConfigSetter] {
  const [config, setStore] = createStore<Configuration>(makeDefaultConfiguration());

  const update = (mutator: (draft: Configuration) => void) => {
    const live = unwrap(config);
    const draft = { ...live, configOnDomain: copyDomainMap(live.configOnDomain) };
    mutator(draft);
    setStore(
      produce((state) => {
        state.locale = draft.locale;
        state.daysToShow = draft.daysToShow;
        state.domainToShow = draft.domainToShow;
        if (!sameDomainMaps(live.configOnDomain, draft.configOnDomain)) state.configOnDomain = draft.configOnDomain;
      }),
    );
  };

  const setConfig = ((...args: unknown[]) => {
    if (typeof args[0] === "function") return update(args[0] as (draft: Configuration) => void);
    const [field, nameOrValue, domain] = args as [keyof Configuration, unknown, DomainConfig?];
    if (field === "configOnDomain") {
      return update((draft) => {
        draft.configOnDomain[nameOrValue as string] = DomainConfigUtil.duplicate(domain!);
      });
    }
    update((draft) => Object.assign(draft, { [field]: nameOrValue }));
  }) as ConfigSetter;

  return [config, setConfig];
}

export function ConfigProvider(props: ParentProps) {
  const [loaded, setLoaded] = createSignal(false);
  const [config, setConfig] = makeLiveConfiguration();
  onMount(async () => {
    try {
      const stored = await loadConfiguration();
      setConfig((draft) => Object.assign(draft, stored));
    } catch (error) {
      // A host that cannot answer leaves the defaults: the pages still show.
      console.error("[ConfigProvider] the configuration could not be loaded:", error);
    }
    setLoaded(true);
  });
  return (
    <Show when={loaded()}>
      <ConfigContext.Provider value={{ config, setConfig, saveConfig: saveConfiguration }}>
        {props.children}
      </ConfigContext.Provider>
    </Show>
  );
}
