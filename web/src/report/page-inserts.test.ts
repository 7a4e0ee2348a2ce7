// What a hostile script in the page adds to the report database, through the same SQL service the
// import uses, never stops the next import from storing every new report.
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { HostSql, type JsonValue } from "../host";
import { restFiles } from "../../test/file-times";
import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { reportXml } from "../../test/report-xml";
import { DatabaseConstants, ReportDatabase } from "./report-database";
import { ReportProcessor } from "./report-processor";

let host: HeadlessHost;
let picked: string;

beforeAll(async () => {
  host = startHeadlessHost();
  picked = await host.pickedFolder("picked");
});
afterAll(() => host.dispose());

async function query(sql: string, values: JsonValue[] = []) {
  return (await ReportDatabase.obj()).select(sql, values);
}

async function nextId(): Promise<number> {
  const [row] = await query("SELECT coalesce(max(seq), 0) + 1 AS id FROM sqlite_sequence WHERE name = 'report_file'");
  return row.id as number;
}

/** Imports three new reports of two records each from a fresh source folder; gives their file names as stored. */
async function importThree(tag: string): Promise<string[]> {
  const root = mkdtempSync(join(picked, `${tag}-`));
  const [source, processed] = [join(root, "in"), join(root, "done")];
  mkdirSync(source);
  mkdirSync(processed);
  for (const n of [1, 2, 3]) writeFileSync(join(source, `${tag}-${n}.xml`), reportXml({ org: "o", reportId: `${tag}-${n}`, records: 2 }));
  restFiles(source);
  const processor = new ReportProcessor();
  for (let state = await processor.init(source, processed); !state.finished; state = await processor.next());
  expect(readdirSync(source)).toEqual([]);
  const stored = await query(
    "SELECT f.file_name, count(r.id_record) AS records FROM report_file f LEFT JOIN report_record r ON r.id_file = f.id_file" +
      " WHERE f.meta_report_id LIKE $1 GROUP BY f.id_file ORDER BY f.file_name",
    [`${tag}-%`],
  );
  expect(stored.map((row) => row.records)).toEqual([2, 2, 2]);
  return stored.map((row) => row.file_name as string);
}

/** A statement of the hostile script, its values, and the text it is refused with. */
type Try = [statement: string, values: number[], refusal: string];

describe("what a page script inserts", () => {
  const db = DatabaseConstants.DB_NAME;
  const noReport = "error returned from database: (code: 1811) report_record.id_file names no report_file row";
  const chosenId = "error returned from database: (code: 1811) report_file.id_file is given by the database";

  it.each<[string, (id: number) => Try[]]>([
    ["a record row under the next report's id", (id) => [
      ["INSERT INTO report_record (id_file, id_record) VALUES ($1, 1)", [id], noReport],
    ]],
    ["a report row at the largest id", () => [
      ["INSERT INTO report_file (id_file, file_name) VALUES (9223372036854775807, 'last.xml')", [], chosenId],
    ]],
    ["a report row ahead of the next id, then a record row under the next id", (id) => [
      ["INSERT INTO report_file (id_file, file_name) VALUES ($1, 'ahead.xml')", [id + 1], chosenId],
      ["INSERT INTO report_record (id_file, id_record) VALUES ($1, 1)", [id], noReport],
    ]],
  ])("%s is refused, and the next import stores every new report", async (_, attack) => {
    await ReportDatabase.obj();
    const tag = `t${await nextId()}`;
    for (const [statement, values, refusal] of attack(await nextId()))
      await expect(HostSql.execute(db, statement, values)).rejects.toBe(refusal);
    expect(await importThree(tag)).toEqual([1, 2, 3].map((n) => `${tag}-${n}.xml`));
  });

  it("may add a report of its own, with its records, and the next import still stores every new report", async () => {
    const id = await nextId();
    for (const statement of ["BEGIN", "INSERT INTO report_file (file_name) VALUES ('own.xml')"])
      await HostSql.execute(db, statement, []);
    await HostSql.execute(db, "INSERT INTO report_record (id_file, id_record) VALUES ($1, 1)", [id]);
    await HostSql.execute(db, "COMMIT", []);
    expect(await importThree("after-own")).toEqual([1, 2, 3].map((n) => `after-own-${n}.xml`));
  });
});
