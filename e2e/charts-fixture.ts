// A monitored domain for the summary charts: its settings file, and report files dated on local days
// counted back from today, waiting in its source folder for the import at the page's start.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import type { TempHome } from "./harness";
import { domainFolders } from "./report-folders";
import { writeSettings } from "./settings-file";

export const DOMAIN = "example.org";
export const OWN_SERVER = "192.0.2.1";
export const OTHER_SERVER = "198.51.100.7";

export interface RecordSpec {
  ip: string;
  count: string;
  disposition: string;
  dkim: string;
  spf?: string;
}

/** Local midnight of the day `daysBack` days before today. */
export function localMidnight(daysBack: number, now = new Date()): Date {
  const day = new Date(now);
  day.setHours(0, 0, 0, 0);
  day.setDate(day.getDate() - daysBack);
  return day;
}

function recordXml({ ip, count, disposition, dkim, spf }: RecordSpec): string {
  const spfElement = spf === undefined ? "" : `<spf>${spf}</spf>`;
  return (
    `<record><row><source_ip>${ip}</source_ip><count>${count}</count><policy_evaluated>` +
    `<disposition>${disposition}</disposition><dkim>${dkim}</dkim>${spfElement}</policy_evaluated></row>` +
    `<identifiers><header_from>${DOMAIN}</header_from></identifiers><auth_results/></record>`
  );
}

/** A report whose period runs from 01:00 to 23:00 local time on its day. */
function reportXml(id: string, daysBack: number, records: RecordSpec[]): string {
  const begin = localMidnight(daysBack).getTime() / 1000 + 3600;
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n<feedback><report_metadata><org_name>receiver.example</org_name>' +
    `<email>dmarc@receiver.example</email><report_id>${id}</report_id>` +
    `<date_range><begin>${begin}</begin><end>${begin + 22 * 3600}</end></date_range></report_metadata>` +
    `<policy_published><domain>${DOMAIN}</domain><adkim>r</adkim><aspf>r</aspf><p>reject</p></policy_published>` +
    records.map(recordXml).join("") +
    "</feedback>"
  );
}

/** Writes the settings (the domain, days shown) and one report file per entry of `days` into its source folder. */
export function prepareDomain(home: TempHome, days: [daysBack: number, records: RecordSpec[]][], daysToShow = 30): void {
  const folders = domainFolders(home, OWN_SERVER);
  days.forEach(([daysBack, records], n) => {
    writeFileSync(join(folders.pathSource, `report-${n}.xml`), reportXml(`charts-${n}`, daysBack, records));
  });
  writeSettings(home, { daysToShow, configOnDomain: { [DOMAIN]: folders } });
}
