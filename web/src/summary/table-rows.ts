// The lines of the report table: one per stored record, dated by its report's representative day.
import { Util } from "../foundation/util";
import { getElementResults, getTimestampOfDayBeginning, parseDate } from "../report/report-analytics";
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

/** The processed folder configured for the domain, or the empty text. */
export function processedFolderOf(configOnDomain: unknown, domain: string): string {
  const pathProcessed = Util.tryGet(Util.tryGet(configOnDomain, domain), "pathProcessed");
  return Util.isString(pathProcessed) ? pathProcessed : "";
}

function toTableRow(row: ReportRow, representingTime: number, processedFolder: string): ReportTableRow {
  const { authResultDKIM, authResultSPF } = getElementResults(row);
  return {
    representingTime,
    beginTime: new Date(parseDate(row.meta_begin)),
    endTime: new Date(parseDate(row.meta_end)),
    filePath: FileUtil.combine(processedFolder, row.file_name ?? ""),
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
  const rows: ReportTableRow[] = [];
  for (const report of reports) {
    const day = getTimestampOfDayBeginning(report);
    if (!Number.isNaN(day)) rows.push(toTableRow(report, day, processedFolder));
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
