// Stored reports for end-to-end tests of the views, put into the report database through the page's
// own SQL requests.
import type { WebDriver } from "selenium-webdriver";

import type { ReportRow } from "../web/src/report/rows";
import { request } from "./page";

const FILE_COLUMNS = [
  "file_name", "meta_org_name", "meta_report_id", "meta_begin", "meta_end", "policy_domain", "policy_adkim", "policy_aspf",
] as const;
const RECORD_COLUMNS = [
  "row_source_ip", "row_count", "eval_disposition", "eval_dkim", "eval_spf", "eval_reason", "ids_header_from",
  "results_dkim_json", "results_spf_json",
] as const;

/** The columns of `report_file` that a test sets; the others stay NULL. */
export type StoredFile = Pick<ReportRow, (typeof FILE_COLUMNS)[number]>;
/** The columns of `report_record` that a test sets. */
export type StoredRecord = Pick<ReportRow, (typeof RECORD_COLUMNS)[number]>;

const placeholders = (count: number, first = 1) => Array.from({ length: count }, (_, i) => `$${first + i}`).join(",");

async function sql(driver: WebDriver, name: "sql|load" | "sql|execute", args: object): Promise<unknown> {
  const answer = await request(driver, name, args);
  if (answer.length === 2) throw new Error(`${name}: ${answer[1]}`);
  return answer[0];
}

/** The report database as the page names it; opening it again gives the same address. */
const openDatabase = (driver: WebDriver) => sql(driver, "sql|load", { db: "sqlite:vardeko.db" }) as Promise<string>;

async function insertFile(driver: WebDriver, db: string, file: StoredFile): Promise<number> {
  const query = `INSERT INTO report_file (${FILE_COLUMNS.join(",")}, created) VALUES (${placeholders(FILE_COLUMNS.length)}, '2024-01-01T00:00:00Z')`;
  const [, idFile] = (await sql(driver, "sql|execute", { db, query, values: FILE_COLUMNS.map((c) => file[c]) })) as [number, number];
  return idFile;
}

/** A record of one mail from the domain's own server 192.0.2.1 that passed everything, with the values given instead. */
export const storedRecord = (values: Partial<StoredRecord>): StoredRecord => ({
  row_source_ip: "192.0.2.1",
  row_count: "1",
  eval_disposition: "none",
  eval_dkim: "pass",
  eval_spf: "pass",
  eval_reason: null,
  ids_header_from: "example.org",
  results_dkim_json: "[]",
  results_spf_json: "[]",
  ...values,
});

/** Stores one report with its records, numbered from 1 in the order given. */
export async function storeReport(driver: WebDriver, file: StoredFile, records: StoredRecord[]): Promise<void> {
  const db = await openDatabase(driver);
  const idFile = await insertFile(driver, db, file);
  const query = `INSERT INTO report_record (id_file, id_record, ${RECORD_COLUMNS.join(",")}) VALUES (${placeholders(RECORD_COLUMNS.length + 2)})`;
  for (const [index, record] of records.entries()) {
    const values = [idFile, index + 1, ...RECORD_COLUMNS.map((c) => record[c])];
    await sql(driver, "sql|execute", { db, query, values });
  }
}

/** Stores one report with `count` copies of the record, made by the database in one statement. */
export async function storeManyRecords(driver: WebDriver, file: StoredFile, record: StoredRecord, count: number): Promise<void> {
  const db = await openDatabase(driver);
  const idFile = await insertFile(driver, db, file);
  const query =
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1) ` +
    `INSERT INTO report_record (id_file, id_record, ${RECORD_COLUMNS.join(",")}) ` +
    `SELECT $2, i, ${placeholders(RECORD_COLUMNS.length, 3)} FROM n`;
  await sql(driver, "sql|execute", { db, query, values: [count, idFile, ...RECORD_COLUMNS.map((c) => record[c])] });
}

/** Epoch seconds of local midnight `days` after today, in the zone the program runs in. */
export function localMidnightSeconds(days: number, now = new Date()): number {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days).getTime() / 1000;
}
