// A monitored domain for the summary charts: its settings file, and report files dated on local days
// counted back from today, waiting in its source folder for the import at the page's start.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { reportXml, type RecordSpec } from "../web/test/report-xml";
import type { TempHome } from "./harness";
import { domainFolders } from "./report-folders";
import { writeSettings } from "./settings-file";

export const DOMAIN = "example.org";
export const OWN_SERVER = "192.0.2.1";
export const OTHER_SERVER = "198.51.100.7";

export type { RecordSpec };

/** Local midnight of the day `daysBack` days before today. */
export function localMidnight(daysBack: number, now = new Date()): Date {
  const day = new Date(now);
  day.setHours(0, 0, 0, 0);
  day.setDate(day.getDate() - daysBack);
  return day;
}

/** A report whose period runs from 01:00 to 23:00 local time on its day. */
function dayReport(id: string, daysBack: number, records: RecordSpec[]): string {
  const begin = localMidnight(daysBack).getTime() / 1000 + 3600;
  return reportXml({
    org: "receiver.example",
    email: "dmarc@receiver.example",
    reportId: id,
    begin,
    end: begin + 22 * 3600,
    policy: { domain: DOMAIN, adkim: "r", aspf: "r", p: "reject" },
    records: records.map((record) => ({ headerFrom: DOMAIN, auth: {}, ...record })),
  });
}

/** Writes the settings (the domain, days shown) and one report file per entry of `days` into its source folder. */
export function prepareDomain(home: TempHome, days: [daysBack: number, records: RecordSpec[]][], daysToShow = 30): void {
  const folders = domainFolders(home, OWN_SERVER);
  days.forEach(([daysBack, records], n) => {
    writeFileSync(join(folders.pathSource, `report-${n}.xml`), dayReport(`charts-${n}`, daysBack, records));
  });
  writeSettings(home, { daysToShow, configOnDomain: { [DOMAIN]: folders } });
}
