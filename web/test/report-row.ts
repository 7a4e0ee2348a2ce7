// Report rows as the database read gives them back, for tests of what the page does with them.
import type { ReportRow } from "../src/report/rows";

const COLUMNS = [
  "file_name", "version", "meta_org_name", "meta_email", "meta_report_id", "meta_begin", "meta_end",
  "policy_domain", "policy_adkim", "policy_aspf", "policy_p", "policy_sp", "policy_pct", "policy_fo",
  "created", "row_source_ip", "row_count", "eval_disposition", "eval_dkim", "eval_spf", "eval_reason",
  "ids_header_from", "ids_envelope_to", "ids_envelope_from", "results_dkim_json", "results_spf_json",
];

/** A row with every column NULL but the keys and the values given. */
export function reportRow(values: Partial<ReportRow>): ReportRow {
  const empty = Object.fromEntries(COLUMNS.map((column) => [column, null]));
  return { id_file: 1, id_record: 1, ...empty, ...values } as ReportRow;
}
