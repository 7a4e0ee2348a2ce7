// The lines of the report table: one per stored record, dated by its report's representative day.
import { Util } from "../foundation/util";
import {
  getElementResults,
  getTimestampOfDayBeginning,
  parseDate,
  type ElementResults,
} from "../report/report-analytics";
import type { ReportRow } from "../report/rows";
import { FileUtil } from "../foundation/file-util";

/** "normal" for the domain's own servers; "out-of-config" adds the sender's address. */
export type TableStyle = "normal" | "out-of-config";

export interface ReportTableRow {
  /** Milliseconds of the representative day's local midnight. */
  representingTime: number;
  /** The epoch start when the report gives no begin. */
  beginTime: Date;
  endTime: Date;
  /** Where the imported file lies now: the domain's current processed folder and the file's name. */
  filePath: string;
  orgName: string | null;
  nMail: string | null;
  ipAddr: string | null;
  disposition: string | null;
  reason: string | null;
  DKIMevaluated: string | null;
  SPFevaluated: string | null;
  DKIMAuth?: string;
  SPFAuth?: string;
}

/** The first and the last representative day listed, both included. */
export interface DayRange {
  from: Date;
  to: Date;
}

/**
 * `Util.makeLocalTimeStringFromTimestamp` in one format, made once per timestamp: the lines of one day,
 * and the records of one report, share their dates, and a long table has a great many of them.
 */
export function timeTexts(format: string): (milliseconds: number) => string {
  const texts = new Map<number, string>();
  return (milliseconds) => {
    let text = texts.get(milliseconds);
    if (text === undefined) texts.set(milliseconds, (text = Util.makeLocalTimeStringFromTimestamp(milliseconds, format)));
    return text;
  };
}

/** The processed folder configured for the domain, or the empty text. */
export function processedFolderOf(configOnDomain: unknown, domain: string): string {
  const pathProcessed = Util.tryGet(Util.tryGet(configOnDomain, domain), "pathProcessed");
  return Util.isString(pathProcessed) ? pathProcessed : "";
}

// The aligned results follow from five columns alone, which the records of one receiver mostly repeat:
// parsing their JSON once per distinct set is most of the work of mapping a long list.
function elementResultsOf(row: ReportRow, known: Map<string, ElementResults>): ElementResults {
  const { ids_header_from, policy_adkim, policy_aspf, results_dkim_json, results_spf_json } = row;
  const key = JSON.stringify([ids_header_from, policy_adkim, policy_aspf, results_dkim_json, results_spf_json]);
  let results = known.get(key);
  if (results === undefined) known.set(key, (results = getElementResults(row)));
  return results;
}

function toTableRow(row: ReportRow, representingTime: number, folder: string, known: Map<string, ElementResults>): ReportTableRow {
  const { authResultDKIM, authResultSPF } = elementResultsOf(row, known);
  return {
    representingTime,
    beginTime: new Date(parseDate(row.meta_begin)),
    endTime: new Date(parseDate(row.meta_end)),
    filePath: folder + (row.file_name ?? ""),
    orgName: row.meta_org_name,
    nMail: row.row_count,
    ipAddr: row.row_source_ip,
    disposition: row.eval_disposition,
    reason: row.eval_reason,
    DKIMevaluated: row.eval_dkim,
    SPFevaluated: row.eval_spf,
    DKIMAuth: authResultDKIM,
    SPFAuth: authResultSPF,
  };
}

/**
 * Every record that has a representative day, earliest day first, records of one day in the order
 * given. A record whose period is not numeric has no day and is left out here, since no range holds it.
 */
export function datedTableRows(reports: readonly ReportRow[], processedFolder: string): ReportTableRow[] {
  // Joining adds a separator only after the folder, so the folder joined with nothing starts every path.
  const folder = FileUtil.combine(processedFolder, "");
  const known = new Map<string, ElementResults>();
  const rows: ReportTableRow[] = [];
  for (const report of reports) {
    const day = getTimestampOfDayBeginning(report);
    if (!Number.isNaN(day)) rows.push(toTableRow(report, day, folder, known));
  }
  // The sort is stable: one day's records keep their order.
  return rows.sort((a, b) => a.representingTime - b.representingTime);
}

/** The rows whose day lies in the range, ends included; an invalid end (a cleared input) holds none. */
export function rowsInRange(rows: readonly ReportTableRow[], range: DayRange): ReportTableRow[] {
  const from = range.from.getTime();
  const to = range.to.getTime();
  return rows.filter((row) => row.representingTime >= from && row.representingTime <= to);
}
