// Folders of report files for a monitored domain, inside the test's home where the program may read them.
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { reportXml } from "../web/test/report-xml";
import type { TempHome } from "./harness";
import type { DomainSettings } from "./settings-file";

/** The shared sample report files; tests copy them, never change them. */
export const SAMPLES = process.env.VARDEKO_SAMPLES ?? resolve(process.cwd(), "../../shared/samples");

export function domainFolders(home: TempHome, serverAddresses = "192.0.2.1"): DomainSettings {
  const root = mkdtempSync(join(home.path, "domain-"));
  const folders = { pathSource: join(root, "in"), pathProcessed: join(root, "done"), serverAddresses };
  mkdirSync(folders.pathSource);
  mkdirSync(folders.pathProcessed);
  return folders;
}

let reportNumber = 0;

/** Writes `count` report files, each a report of its own, begun `daysAgo` days before now. */
export function writeReports(folder: string, count: number, daysAgo = 1): string[] {
  const begin = Math.floor(Date.now() / 1000) - daysAgo * 86400;
  return Array.from({ length: count }, () => {
    const reportId = `e2e-${process.pid}-${++reportNumber}`;
    writeFileSync(join(folder, `${reportId}.xml`), reportXml({ org: "receiver.example", reportId, begin, end: begin + 86399 }));
    return reportId;
  });
}

export function copySamples(folder: string, ...names: string[]): void {
  for (const name of names) copyFileSync(join(SAMPLES, name), join(folder, name.split("/").pop()!));
}

export const filesIn = (folder: string) => readdirSync(folder).sort();
