// One monitored domain's settings.
import { Util } from "./util";

export type DomainConfig = {
  /** Folder where the domain's report files arrive. */
  pathSource: string;
  /** Folder to which imported files are moved. */
  pathProcessed: string;
  /** The domain's own sending servers, one IP address per line. */
  serverAddresses: string;
};

const FIELDS = ["pathSource", "pathProcessed", "serverAddresses"] as const;

export const DEFAULT_DOMAIN_CONFIG: Readonly<DomainConfig> = { pathSource: "", pathProcessed: "", serverAddresses: "" };

function duplicate(config: DomainConfig): DomainConfig {
  return { pathSource: config.pathSource, pathProcessed: config.pathProcessed, serverAddresses: config.serverAddresses };
}

/** The three fields of a stored value when all three are texts; any other field is dropped. */
function sanitize(stored: unknown): DomainConfig | undefined {
  const values = FIELDS.map((field) => Util.tryGet(stored, field));
  if (!values.every(Util.isString)) return undefined;
  const [pathSource, pathProcessed, serverAddresses] = values;
  return { pathSource, pathProcessed, serverAddresses };
}

/** Only emptiness is tested: the folders need not exist and the addresses are not parsed. */
function isLegitDomainConfig(config?: DomainConfig): boolean {
  return config !== undefined && FIELDS.every((field) => config[field] !== "");
}

function areSame(a?: DomainConfig, b?: DomainConfig): boolean {
  return a !== undefined && b !== undefined && FIELDS.every((field) => a[field] === b[field]);
}

export const DomainConfigUtil = {
  makeDefault: (): DomainConfig => duplicate(DEFAULT_DOMAIN_CONFIG),
  duplicate,
  sanitize,
  isLegitDomainConfig,
  areSame,
};
