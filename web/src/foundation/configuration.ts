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
  configOnDomain: DomainMap;
};

/**
 * Domains by name, in a map without a prototype: a domain named "__proto__" or "constructor" is an
 * entry like any other, for reading, assigning and deleting alike.
 */
export type DomainMap = Record<string, DomainConfig>;

export function makeDomainMap(entries: Iterable<[string, DomainConfig]> = []): DomainMap {
  const domains: DomainMap = Object.create(null);
  for (const [name, domain] of entries) domains[name] = domain;
  return domains;
}

/** The domain stored under that name, if any; never a member that every object inherits. */
export function storedConfig(domains: DomainMap, name: string): DomainConfig | undefined {
  return Object.hasOwn(domains, name) ? domains[name] : undefined;
}

/** A copy to edit: its own map, and its own copy of every entry. */
export function copyDomainMap(domains: DomainMap): DomainMap {
  return makeDomainMap(Object.entries(domains).map(([name, domain]) => [name, DomainConfigUtil.duplicate(domain)]));
}

/** The same names in the same order, each with the same three texts. */
export function sameDomainMaps(a: DomainMap, b: DomainMap): boolean {
  const names = Object.keys(a);
  const others = Object.keys(b);
  return names.length === others.length && names.every((name, i) => name === others[i] && DomainConfigUtil.areSame(a[name], b[name]));
}

/** A copy to edit or keep: the fields, and a copy of the domain map. */
export function copyConfiguration(configuration: Configuration): Configuration {
  return { ...configuration, configOnDomain: copyDomainMap(configuration.configOnDomain) };
}

/** The same four fields, the domains compared as `sameDomainMaps` compares them. */
export function sameConfigurations(a: Configuration, b: Configuration): boolean {
  return (
    a.locale === b.locale &&
    a.daysToShow === b.daysToShow &&
    a.domainToShow === b.domainToShow &&
    sameDomainMaps(a.configOnDomain, b.configOnDomain)
  );
}

export const CONFIG_STORE_KEY = "config";

export const ConfigConstants = {
  SHOW_DAYS_CANDIDATE: [7, 30, 60, 90, 180, 365, 730],
} as const;

/** The fewest days the pages read and show, whatever is stored. */
export const MIN_DAYS_SHOWN = 7;

/** The days the pages read and show: the stored number, 30 when unset, and never fewer than 7. */
export function daysShown(daysToShow: number | undefined): number {
  return Math.max(daysToShow ?? DEFAULT_CONFIGURATION.daysToShow, MIN_DAYS_SHOWN);
}

export const DEFAULT_CONFIGURATION: Readonly<Configuration> = Object.freeze({
  locale: "",
  daysToShow: 30,
  domainToShow: "",
  configOnDomain: Object.freeze(makeDomainMap()),
});

/** A fresh copy with its own empty map, so that edits never reach the defaults. */
export function makeDefaultConfiguration(): Configuration {
  return { ...DEFAULT_CONFIGURATION, configOnDomain: makeDomainMap() };
}

function usableDomains(stored: unknown): DomainMap {
  // Not by its type name: a domain named "constructor" would stand in for the object's class.
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return makeDomainMap();
  const domains = Object.entries(stored as Record<string, unknown>).map(([name, value]) => [name, DomainConfigUtil.sanitize(value)] as const);
  return makeDomainMap(domains.filter((entry): entry is [string, DomainConfig] => entry[1] !== undefined));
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
// The store's own refusal is in the log already, on the line before.
const NOT_WRITTEN = "the settings store did not write the configuration";

export async function saveConfiguration(configuration: Configuration): Promise<string | undefined> {
  try {
    const written = await storage.obj().saveValue(CONFIG_STORE_KEY, configuration);
    await Log.i("[saveConfiguration] finished.");
    return written ? undefined : NOT_WRITTEN;
  } catch (error) {
    const text = Util.errorInfo(error);
    await Log.w(`[saveConfiguration] Error ${text}`);
    return text;
  }
}
