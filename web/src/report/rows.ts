// The rows of the report database, as the page builds and reads them.

/** One DKIM or SPF authentication result of a record. */
export interface AuthResult {
  domain: string | null;
  result: string | null;
}

/** One row of `report_file`: a report's metadata and published policy. */
export interface ReportFileRow {
  id_file?: number;
  file_name: string;
  version: string | null;
  meta_org_name: string | null;
  meta_email: string | null;
  meta_report_id: string | null;
  meta_begin: string | null;
  meta_end: string | null;
  policy_domain: string | null;
  policy_adkim: string | null;
  policy_aspf: string | null;
  policy_p: string | null;
  policy_sp: string | null;
  policy_pct: string | null;
  policy_fo: string | null;
  created: string;
}

/** One row of `report_record`: one `record` element of a report. */
export interface ReportRecordRow {
  id_file?: number;
  id_record: number;
  row_source_ip: string | null;
  row_count: string | null;
  eval_disposition: string | null;
  eval_dkim: string | null;
  eval_spf: string | null;
  eval_reason: string | null;
  ids_header_from: string | null;
  ids_envelope_to: string | null;
  ids_envelope_from: string | null;
  results_dkim_json: string;
  results_spf_json: string;
}

/** Epoch seconds as the database gives them back: a number, or the report's text when it was no integer. */
export type EpochValue = number | string | null;

type Nullable<T> = { [K in keyof T]: T[K] | null };

/**
 * One record joined with its report file, as the read query returns it: the file's columns, then the
 * record's. Every value but the two keys may be NULL, and the period's ends are numbers when stored as integers.
 */
export type ReportRow = { id_file: number; id_record: number } & Nullable<
  Omit<ReportFileRow, "id_file" | "meta_begin" | "meta_end">
> & { meta_begin: EpochValue; meta_end: EpochValue } & Nullable<Omit<ReportRecordRow, "id_file" | "id_record">>;
