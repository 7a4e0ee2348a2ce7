// Hands the live configuration to every page, once it has been loaded.
import { createContext, createSignal, onMount, Show, type ParentProps } from "solid-js";
import { createStore, produce, unwrap } from "solid-js/store";

import {
  copyConfiguration,
  loadConfiguration,
  makeDefaultConfiguration,
  sameConfigurations,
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
  /** Writes the configuration given, whole; once written, it is the one the store holds. */
  saveConfig: typeof saveConfiguration;
  /** Writes the live configuration only when it differs from the one read or last written. */
  saveChangedConfig(): Promise<void>;
  /** Takes the live language as the one the store holds, without writing it. */
  takeLocaleAsStored(): void;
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
    const draft = copyConfiguration(live);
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

// What the settings store holds as far as the page knows: the configuration as read, repaired or
// not, or as last written. A file the user did not change is thus never rewritten in a repaired form.
function makeStoredConfiguration(config: Configuration) {
  let stored = makeDefaultConfiguration();
  const takeAsStored = () => {
    stored = copyConfiguration(unwrap(config));
  };
  // Only the language: a change the user made meanwhile is still to be written.
  const takeLocaleAsStored = () => {
    stored = { ...stored, locale: config.locale };
  };
  // Taken once written, not when sent: a close that comes meanwhile then writes it again rather
  // than leaving before it has reached the store. A write the store refused counts as none, so
  // that the next leave tries it again.
  const saveConfig = async (configuration: Configuration) => {
    const written = copyConfiguration(unwrap(configuration));
    const failure = await saveConfiguration(written);
    if (failure === undefined) stored = written;
    return failure;
  };
  const saveChangedConfig = async () => {
    if (!sameConfigurations(unwrap(config), stored)) await saveConfig(config);
  };
  return { saveConfig, saveChangedConfig, takeAsStored, takeLocaleAsStored };
}

export function ConfigProvider(props: ParentProps) {
  const [loaded, setLoaded] = createSignal(false);
  const [config, setConfig] = makeLiveConfiguration();
  const { takeAsStored, ...storedConfiguration } = makeStoredConfiguration(config);
  onMount(async () => {
    try {
      const stored = await loadConfiguration();
      setConfig((draft) => Object.assign(draft, stored));
      takeAsStored();
    } catch (error) {
      // A host that cannot answer leaves the defaults: the pages still show.
      console.error("[ConfigProvider] the configuration could not be loaded:", error);
    }
    setLoaded(true);
  });
  return (
    <Show when={loaded()}>
      <ConfigContext.Provider value={{ config, setConfig, ...storedConfiguration }}>
        {props.children}
      </ConfigContext.Provider>
    </Show>
  );
}
