// Joined report rows as the read query gives them back, for tests of what the views make of them.
import type { ReportRow } from "../src/report/rows";

const NULLABLE_COLUMNS = [
  "file_name", "version", "meta_org_name", "meta_email", "meta_report_id", "meta_begin", "meta_end",
  "policy_domain", "policy_adkim", "policy_aspf", "policy_p", "policy_sp", "policy_pct", "policy_fo",
  "created", "row_source_ip", "row_count", "eval_disposition", "eval_dkim", "eval_spf", "eval_reason",
  "ids_header_from", "ids_envelope_to", "ids_envelope_from", "results_dkim_json", "results_spf_json",
];

/** A row of file 1, record 1, with every other column NULL unless given. */
export function reportRow(values: Partial<ReportRow>): ReportRow {
  const empty = Object.fromEntries(NULLABLE_COLUMNS.map((column) => [column, null]));
  return { id_file: 1, id_record: 1, ...empty, ...values } as ReportRow;
}

/** Epoch seconds of local midnight of the day `days` after the given one. */
export function localDaySeconds(day: Date, days = 0): number {
  const midnight = new Date(day.getFullYear(), day.getMonth(), day.getDate() + days);
  return midnight.getTime() / 1000;
}

/** A row whose report covers the local day `days` after the given one, so that day is its representative day. */
export function rowOfLocalDay(day: Date, days: number, values: Partial<ReportRow> = {}): ReportRow {
  const begin = localDaySeconds(day, days);
  return reportRow({ meta_begin: begin, meta_end: begin + 86399, ...values });
}
