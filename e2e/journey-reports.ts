// Report files as receivers send them to a monitored domain: one report a day over the last days,
// plain, gzip-compressed or zipped in turn, and named the way receivers name them.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { HOUR_MS, setChangedAgo } from "../web/test/file-times";
import { reportXml, type RecordSpec } from "../web/test/report-xml";
import { makeZip } from "../web/test/zip-writer";
import { localMidnight } from "./charts-fixture";

export interface MonitoredDomain {
  name: string;
  /** The domain's own sending servers, one per line. */
  serverAddresses: string;
}

/** What one generated report says, as the report tables show it. */
export interface SentReport {
  fileName: string;
  org: string;
  /** Epoch seconds of the report's period. */
  begin: number;
  end: number;
  own: { ip: string; count: number };
  other: { ip: string; count: number };
}

const ORGS = ["google.com", "outlook.com", "mail.receiver.example"];
const KINDS = [".xml", ".xml.gz", ".zip"] as const;

// Mail from one of the domain's servers passes; the other sender fails and is rejected.
function sentRecord(domain: string, { ip, count }: { ip: string; count: number }, passes: boolean): RecordSpec {
  const [disposition, result] = passes ? ["none", "pass"] : ["reject", "fail"];
  const authResult = { domain: passes ? domain : "sender.example", result };
  return { ip, count, disposition, dkim: result, spf: result, headerFrom: domain, auth: { dkim: [authResult], spf: [authResult] } };
}

function sentReportXml(domain: string, id: string, report: SentReport): string {
  return reportXml({
    org: report.org,
    email: `noreply-dmarc@${report.org}`,
    reportId: id,
    begin: report.begin,
    end: report.end,
    policy: { domain, adkim: "r", aspf: "r", p: "reject", sp: "reject", pct: 100 },
    records: [sentRecord(domain, report.own, true), sentRecord(domain, report.other, false)],
  });
}

function fileContent(name: string, xml: string): string | Uint8Array {
  if (name.endsWith(".gz")) return gzipSync(xml);
  if (name.endsWith(".zip")) return makeZip([{ name: name.replace(/\.zip$/, ".xml"), content: xml }]);
  return xml;
}

/**
 * Writes one report for each of the `days` days before today into `folder`, each covering 01:00 to
 * 23:00 local time of its day; gives what they say, the most recent first.
 */
export function writeDailyReports(folder: string, domain: MonitoredDomain, days: number): SentReport[] {
  const [ownServer] = domain.serverAddresses.split("\n");
  return Array.from({ length: days }, (_, n) => {
    const begin = localMidnight(n + 1).getTime() / 1000 + 3600;
    const end = begin + 22 * 3600;
    const org = ORGS[n % ORGS.length];
    const report: SentReport = {
      fileName: `${org}!${domain.name}!${begin}!${end}${KINDS[n % KINDS.length]}`,
      org,
      begin,
      end,
      own: { ip: ownServer, count: n + 1 },
      other: { ip: `203.0.113.${n + 1}`, count: 10 + n },
    };
    writeFileSync(join(folder, report.fileName), fileContent(report.fileName, sentReportXml(domain.name, `${domain.name}-${n}`, report)));
    return report;
  });
}

/** A report file cut short in the middle of its first record, as an interrupted download leaves it. */
export function writeBrokenReport(folder: string, name: string): void {
  const path = join(folder, name);
  writeFileSync(path, '<?xml version="1.0" encoding="UTF-8"?>\n<feedback><report_metadata><org_name>cut');
  setChangedAgo(path, HOUR_MS);
}
