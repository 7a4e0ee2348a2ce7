// The program's statements on the report database: store a report, find one by its id, read the last days.
import type { ValueResult } from "../foundation/results";
import { ReportDatabase } from "./report-database";
import type { EpochValue, ReportFileRow, ReportRecordRow, ReportRow } from "./rows";

const READ_QUERY =
  "SELECT f.id_file, r.id_record, f.file_name, f.version, f.meta_org_name, f.meta_email, f.meta_report_id, f.meta_begin, f.meta_end, f.policy_domain, f.policy_adkim, f.policy_aspf, f.policy_p, f.policy_sp, f.policy_pct, f.policy_fo, f.created, r.row_source_ip, r.row_count, r.eval_disposition, r.eval_dkim, r.eval_spf, r.eval_reason, r.ids_header_from, r.ids_envelope_to, r.ids_envelope_from, r.results_dkim_json, r.results_spf_json FROM report_record as r LEFT OUTER JOIN report_file as f ON f.id_file = r.id_file WHERE f.meta_begin >= $1";

const FILE_INSERT =
  "INSERT INTO report_file (file_name, version, meta_org_name, meta_email, meta_report_id, meta_begin, meta_end, policy_domain, policy_adkim, policy_aspf, policy_p, policy_sp, policy_pct, policy_fo, created) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15)";

const RECORD_INSERT =
  "INSERT INTO report_record (id_file, id_record, row_source_ip, row_count, eval_disposition, eval_dkim, eval_spf, eval_reason, ids_header_from, ids_envelope_to, ids_envelope_from, results_dkim_json, results_spf_json) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13)";

const REPORT_ID_QUERY =
  "SELECT file_name, version, meta_org_name, meta_email, meta_report_id, meta_begin, meta_end, policy_domain, policy_adkim, policy_aspf, policy_p, policy_sp, policy_pct, policy_fo, created FROM report_file WHERE meta_report_id = $1";

/** What the report-id query gives: a stored file row without its id. */
export type StoredReportFile = Omit<ReportFileRow, "id_file" | "meta_begin" | "meta_end"> & {
  meta_begin: EpochValue;
  meta_end: EpochValue;
};

// A report without an id is looked up under this text, which no such report is stored with.
const NO_REPORT_ID = "---";

const SECONDS_PER_DAY = 86400;

function fileValues(file: ReportFileRow) {
  return [
    file.file_name, file.version, file.meta_org_name, file.meta_email, file.meta_report_id,
    file.meta_begin, file.meta_end, file.policy_domain, file.policy_adkim, file.policy_aspf,
    file.policy_p, file.policy_sp, file.policy_pct, file.policy_fo, file.created,
  ];
}

function recordValues(record: ReportRecordRow) {
  return [
    record.id_file ?? null, record.id_record, record.row_source_ip, record.row_count, record.eval_disposition,
    record.eval_dkim, record.eval_spf, record.eval_reason, record.ids_header_from, record.ids_envelope_to,
    record.ids_envelope_from, record.results_dkim_json, record.results_spf_json,
  ];
}

/** Stores the report in one transaction; `value` is its new `id_file`, `error` the transaction's failure. */
export async function insertReport(file: ReportFileRow, records: ReportRecordRow[]): Promise<ValueResult<number>> {
  const db = await ReportDatabase.obj();
  let idFile = 0;
  const error = await db.transaction(async () => {
    idFile = (await db.insert(FILE_INSERT, fileValues(file))).lastId;
    for (const record of records) {
      record.id_file = idFile;
      await db.insert(RECORD_INSERT, recordValues(record));
    }
  });
  return error === "" ? { value: idFile } : { error };
}

export async function selectReportByReportId(reportId: string): Promise<StoredReportFile[]> {
  const db = await ReportDatabase.obj();
  return db.select<StoredReportFile>(REPORT_ID_QUERY, [reportId]);
}

/** Whether a report of the same id from the same organisation is stored already. */
export async function isStoredReport(file: ReportFileRow): Promise<boolean> {
  const stored = await selectReportByReportId(file.meta_report_id ?? NO_REPORT_ID);
  return stored.some((row) => row.meta_org_name === file.meta_org_name);
}

/** Epoch seconds of today's local midnight less whole days of 86400 seconds. */
export function readBound(days: number, now = new Date()): number {
  const midnight = new Date(now);
  midnight.setHours(0);
  midnight.setMinutes(0);
  midnight.setSeconds(0);
  midnight.setMilliseconds(0);
  return Math.floor(midnight.getTime() / 1000) - Math.floor(days) * SECONDS_PER_DAY;
}

/** The records of the reports that began at most that many whole days before today's local midnight. */
export async function readDB(days: number): Promise<ReportRow[]> {
  const db = await ReportDatabase.obj();
  return db.select<ReportRow>(READ_QUERY, [readBound(days)]);
}
