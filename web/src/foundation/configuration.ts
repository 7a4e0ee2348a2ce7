// The page's settings: the model, its defaults, and how a stored value is loaded, repaired and saved.
import { DomainConfigUtil, type DomainConfig } from "./domain-config";
import { Log } from "./log";
import { storage } from "./storage";
import { Util } from "./util";

export type Configuration = {
  /** "en", the base name of a language file, or "" for none chosen. */
  locale: string;
  /** Stored as given; readers use the larger of 7 and this. */
  daysToShow: number;
  /** Kept in the stored settings; the pages keep their own selection. */
  domainToShow: string;
  /** Monitored domains by name, in the order they were added (loaded: by name). */
  configOnDomain: Record<string, DomainConfig>;
};

export const CONFIG_STORE_KEY = "config";

export const ConfigConstants = {
  SHOW_DAYS_CANDIDATE: [7, 30, 60, 90, 180, 365, 730],
} as const;

export const DEFAULT_CONFIGURATION: Readonly<Configuration> = Object.freeze({
  locale: "",
  daysToShow: 30,
  domainToShow: "",
  configOnDomain: Object.freeze({}),
});

/** A fresh copy with its own empty map, so that edits never reach the defaults. */
export function makeDefaultConfiguration(): Configuration {
  return { ...DEFAULT_CONFIGURATION, configOnDomain: {} };
}

function usableDomains(stored: unknown): Record<string, DomainConfig> {
  const domains: Record<string, DomainConfig> = {};
  if (Util.typeName(stored) !== "Object") return domains;
  for (const [name, value] of Object.entries(stored as Record<string, unknown>)) {
    const domain = DomainConfigUtil.sanitize(value);
    // Defined, not assigned: a domain named "__proto__" must stay an entry of the map.
    if (domain) Object.defineProperty(domains, name, { value: domain, enumerable: true, writable: true, configurable: true });
  }
  return domains;
}

/** Repairs a stored value: unusable domains are dropped, and without a usable domain it is the defaults. */
export function configurationFromStored(stored: unknown): Configuration {
  if (stored === null || stored === undefined) return makeDefaultConfiguration();
  const locale = Util.tryGet(stored, "locale");
  const daysToShow = Util.tryGet(stored, "daysToShow");
  const domainToShow = Util.tryGet(stored, "domainToShow");
  if (!Util.isString(locale) || !Util.isNumber(daysToShow) || !Util.isString(domainToShow)) {
    return makeDefaultConfiguration();
  }
  const configOnDomain = usableDomains(Util.tryGet(stored, "configOnDomain"));
  if (Object.keys(configOnDomain).length === 0) return makeDefaultConfiguration();
  return { locale, daysToShow, domainToShow, configOnDomain };
}

/** Never fails: a missing, unreadable or damaged value gives the defaults. */
export async function loadConfiguration(): Promise<Configuration> {
  return configurationFromStored(await storage.obj().getValue(CONFIG_STORE_KEY));
}

/** Writes the whole configuration; gives the readable text of a failure, else nothing. */
export async function saveConfiguration(configuration: Configuration): Promise<string | undefined> {
  try {
    await storage.obj().saveValue(CONFIG_STORE_KEY, configuration);
    await Log.i("[saveConfiguration] finished.");
    return undefined;
  } catch (error) {
    const text = Util.errorInfo(error);
    await Log.w(`[saveConfiguration] Error ${text}`);
    return text;
  }
}
