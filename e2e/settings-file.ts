// The settings file "vardeko.dat" as the program's settings store writes it.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type { TempHome } from "./harness";
import { grantFolders } from "./scope-file";

export interface DomainSettings {
  pathSource: string;
  pathProcessed: string;
  serverAddresses: string;
}

export interface Settings {
  locale: string;
  daysToShow: number;
  domainToShow: string;
  configOnDomain: Record<string, DomainSettings>;
}

export const settingsPath = (home: TempHome) => join(home.dataFolder, "vardeko.dat");

// The store keeps the members of every object ordered by name, in byte order.
function sortedByName(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortedByName);
  if (value === null || typeof value !== "object") return value;
  const names = Object.keys(value).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  return Object.fromEntries(names.map((name) => [name, sortedByName((value as Record<string, unknown>)[name])]));
}

/**
 * One object indented by two blanks, members by name, no final line end. The domains' folders are
 * granted as the configuration page's folder dialog grants them.
 */
export function writeSettings(home: TempHome, config: Partial<Settings>): void {
  const settings: Settings = { locale: "", daysToShow: 30, domainToShow: "", configOnDomain: {}, ...config };
  mkdirSync(home.dataFolder, { recursive: true });
  writeFileSync(settingsPath(home), JSON.stringify(sortedByName({ config: settings }), null, 2));
  const folders = Object.values(settings.configOnDomain).flatMap((domain) => [domain.pathSource, domain.pathProcessed]);
  grantFolders(home, folders.filter((folder) => typeof folder === "string" && folder !== ""));
}

export function readSettings(home: TempHome): Settings {
  return (JSON.parse(readFileSync(settingsPath(home), "utf8")) as { config: Settings }).config;
}
