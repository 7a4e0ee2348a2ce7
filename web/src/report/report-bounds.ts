// How far one report may go. Anyone can mail a report to a domain's report address, and the page
// parses each report whole into a document and stores every record of it, so a report past these
// bounds is refused as broken. They lie far past what receivers send, and a report at all of them,
// 64 MiB in size, keeps the web process near 1.2 GB (bench/report-bounds.bench.ts).
import type { AnalyzedReport } from "./report-parser";

/** Records of one report: seven times the 3,555 of the largest report seen from real receivers. */
export const MAX_REPORT_RECORDS = 25_000;

/**
 * Elements, comments, processing instructions and CDATA sections of one report, counted in its
 * text before it is parsed: 40 for each record at the record bound, where real records have about
 * 20. The web view's document takes some 200 bytes a node, and a minute for 16 million of them.
 */
export const MAX_REPORT_MARKUP = MAX_REPORT_RECORDS * 40;

/** Characters of one stored value: twelve times the 331 of the longest seen in real reports. */
export const MAX_TEXT_CHARS = 4096;

export const TOO_MUCH_MARKUP = `the report holds more than ${MAX_REPORT_MARKUP} elements and other markup, far more than any receiver writes`;
export const TOO_MANY_RECORDS = `the report holds more than ${MAX_REPORT_RECORDS} records, far more than any receiver sends`;

const LESS_THAN = "<";
const SLASH = "/".charCodeAt(0);

/** Whether the text opens more nodes than the bound; every "<" but that of an end tag counts. */
export function holdsTooMuchMarkup(text: string): boolean {
  let count = 0;
  for (let at = text.indexOf(LESS_THAN); at >= 0; at = text.indexOf(LESS_THAN, at + 1)) {
    if (text.charCodeAt(at + 1) !== SLASH && ++count > MAX_REPORT_MARKUP) return true;
  }
  return false;
}

function longValue(row: object): string | undefined {
  return Object.entries(row).find(([, value]) => typeof value === "string" && value.length > MAX_TEXT_CHARS)?.[0];
}

/** Why the report is refused for a value past `MAX_TEXT_CHARS`, or nothing when none is. */
export function tooLongText({ reportFile, reportRecords }: AnalyzedReport): string | undefined {
  const tooLong = (where: string) => `${where} is longer than ${MAX_TEXT_CHARS} characters, far longer than any receiver writes`;
  const fileColumn = longValue(reportFile);
  if (fileColumn !== undefined) return tooLong(`the report's ${fileColumn}`);
  for (const record of reportRecords) {
    const column = longValue(record);
    if (column !== undefined) return tooLong(`the ${column} of record ${record.id_record}`);
  }
  return undefined;
}
