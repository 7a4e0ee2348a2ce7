// Folders of report files for a monitored domain, inside the test's home where the program may read them.
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { reportXml } from "../web/test/report-xml";
export { writeFixtures } from "../web/test/report-fixtures";
export { restFiles, setChangedAgo, HOUR_MS } from "../web/test/file-times";
import type { TempHome } from "./harness";
import type { DomainSettings } from "./settings-file";

export function domainFolders(home: TempHome, serverAddresses = "192.0.2.1"): DomainSettings {
  const root = mkdtempSync(join(home.path, "domain-"));
  const folders = { pathSource: join(root, "in"), pathProcessed: join(root, "done"), serverAddresses };
  mkdirSync(folders.pathSource);
  mkdirSync(folders.pathProcessed);
  return folders;
}

let reportNumber = 0;

/** Writes `count` report files, each a report of its own, begun `daysAgo` days before now. */
export function writeReports(folder: string, count: number, daysAgo = 1, records = 1): string[] {
  const begin = Math.floor(Date.now() / 1000) - daysAgo * 86400;
  return Array.from({ length: count }, () => {
    const reportId = `e2e-${process.pid}-${++reportNumber}`;
    const xml = reportXml({ org: "receiver.example", reportId, begin, end: begin + 86399, records });
    writeFileSync(join(folder, `${reportId}.xml`), xml);
    return reportId;
  });
}

export const filesIn = (folder: string) => readdirSync(folder).sort();
