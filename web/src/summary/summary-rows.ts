// Which stored rows the summary page shows for its selected domain, and which of them came from the
// domain's own servers.
import type { Configuration } from "../foundation/configuration";
import type { ReportRow } from "../report/rows";

/** The rows whose published policy domain is exactly the name: letter case counts. */
export function rowsOfDomain(rows: readonly ReportRow[], domain: string): ReportRow[] {
  return rows.filter((row) => row.policy_domain === domain);
}

/**
 * The domain's server addresses, one per line. Nothing is trimmed and empty lines stay, so a trailing
 * line break makes rows without a source address count as the domain's own.
 */
export function serverAddressesOf(config: Configuration | undefined, domain: string): string[] {
  if (!config || !Object.hasOwn(config.configOnDomain, domain)) return [];
  return config.configOnDomain[domain].serverAddresses.split("\n");
}

export function isServerAddress(serverAddresses: readonly string[], address: string | null): boolean {
  return serverAddresses.includes(address ?? "");
}

export interface SplitRows {
  inConfig: ReportRow[];
  outOfConfig: ReportRow[];
}

/** The rows sent from the listed addresses, and all others; both keep the order of `rows`. */
export function splitByServerAddress(rows: readonly ReportRow[], serverAddresses: readonly string[]): SplitRows {
  const split: SplitRows = { inConfig: [], outOfConfig: [] };
  for (const row of rows) {
    (isServerAddress(serverAddresses, row.row_source_ip) ? split.inConfig : split.outOfConfig).push(row);
  }
  return split;
}
