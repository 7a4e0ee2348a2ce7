// Hands the live configuration to every page, once it has been loaded.
import { createContext, createSignal, onMount, Show, type ParentProps } from "solid-js";
import { createStore, type SetStoreFunction } from "solid-js/store";

import { loadConfiguration, makeDefaultConfiguration, saveConfiguration, type Configuration } from "./configuration";

export interface ConfigContextValue {
  /** The live configuration; readers update when it changes. */
  config: Configuration;
  /** Changes the configuration in memory only: a field, a domain entry, or a mutator through `produce`. */
  setConfig: SetStoreFunction<Configuration>;
  saveConfig: typeof saveConfiguration;
}

/** Outside `ConfigProvider` there is no value; pages then skip the work that needs it. */
export const ConfigContext = createContext<ConfigContextValue>();

export function ConfigProvider(props: ParentProps) {
  const [loaded, setLoaded] = createSignal(false);
  const [config, setConfig] = createStore<Configuration>(makeDefaultConfiguration());
  onMount(async () => {
    try {
      setConfig(await loadConfiguration());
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
