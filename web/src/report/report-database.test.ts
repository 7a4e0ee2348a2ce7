// The report database through the real SQL service of the headless host.
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { describeInTimeZones } from "../../test/time-zones";
import { ReportDatabase } from "./report-database";
import { insertReport, isStoredReport, readBound, readDB, selectReportByReportId } from "./report-queries";
import type { ReportFileRow, ReportRecordRow } from "./rows";

let host: HeadlessHost;
let sent: Recording;
// While set, the page's log lines fail with this text instead of reaching the host.
let logRefusal: string | undefined;

beforeAll(() => {
  host = startHeadlessHost();
  sent = recordRequests({
    invoke: (name, request) =>
      name === "log|write" && logRefusal !== undefined ? Promise.reject(logRefusal) : host.transport.invoke(name, request),
  });
});
afterAll(() => host.dispose());
beforeEach(() => {
  sent.clear();
  logRefusal = undefined;
});

const statements = () => sent.sent.filter((r) => r.name === "sql|execute").map((r) => r.args.query as string);

function fileRow(values: Partial<ReportFileRow> = {}): ReportFileRow {
  return {
    file_name: "r.xml", version: "1.0", meta_org_name: "org", meta_email: "dmarc@org", meta_report_id: "id",
    meta_begin: "1700000000", meta_end: "1700086399", policy_domain: "example.org", policy_adkim: "r",
    policy_aspf: "r", policy_p: "none", policy_sp: null, policy_pct: "100", policy_fo: null,
    created: "2024-01-01T00:00:00.000Z", ...values,
  };
}

function recordRows(...ids: number[]): ReportRecordRow[] {
  return ids.map((id_record) => ({
    id_record, row_source_ip: `10.0.0.${id_record}`, row_count: "3", eval_disposition: "none", eval_dkim: "pass",
    eval_spf: "fail", eval_reason: null, ids_header_from: "example.org", ids_envelope_to: null, ids_envelope_from: null,
    results_dkim_json: "[]", results_spf_json: "[]",
  }));
}

async function query(sql: string, values: (string | number)[] = []) {
  return (await ReportDatabase.obj()).select(sql, values);
}

const FILE_INSERT_PREFIX = "INSERT INTO report_file ";
const RECORD_INSERT_PREFIX = "INSERT INTO report_record ";
const statementKinds = () =>
  statements().map((s) => (s.startsWith(FILE_INSERT_PREFIX) ? "file" : s.startsWith(RECORD_INSERT_PREFIX) ? "record" : s));

describe("ReportDatabase.obj", () => {
  // First in the file: the open must not have happened yet.
  it("shares one open among waiting calls and opens again at the next use after a failure", async () => {
    const blocked = join(host.home, ".config/com.tobrel.vardeko/vardeko.db");
    mkdirSync(blocked, { recursive: true });
    const waiting = await Promise.allSettled([ReportDatabase.obj(), ReportDatabase.obj()]);
    expect(waiting.map((w) => w.status)).toEqual(["rejected", "rejected"]);
    expect(waiting[0]).toEqual(waiting[1]);
    rmSync(blocked, { recursive: true });

    const db = await ReportDatabase.obj();
    expect(await ReportDatabase.obj()).toBe(db);
    expect(sent.sent.filter((r) => r.name === "sql|load")).toHaveLength(2);
  });
});

describe("insertReport", () => {
  it("stores the file row and then its records under the new id, in one transaction", async () => {
    const records = recordRows(1, 2, 3);
    const stored = await insertReport(fileRow({ file_name: "three.xml", meta_report_id: "three" }), records);
    expect(stored.error).toBeUndefined();
    expect(statementKinds()).toEqual(["BEGIN", "file", "record", "record", "record", "COMMIT"]);
    expect(records.map((r) => r.id_file)).toEqual([stored.value, stored.value, stored.value]);

    const [file] = await query("SELECT * FROM report_file WHERE id_file = $1", [stored.value!]);
    expect(file).toMatchObject({ file_name: "three.xml", meta_begin: 1700000000, meta_end: 1700086399, policy_sp: null });
    const rows = await query("SELECT id_file, id_record, row_source_ip FROM report_record WHERE id_file = $1", [stored.value!]);
    expect(rows).toEqual([1, 2, 3].map((n) => ({ id_file: stored.value, id_record: n, row_source_ip: `10.0.0.${n}` })));
  });

  it("stores a report without records as its file row alone", async () => {
    const stored = await insertReport(fileRow({ file_name: "none.xml", meta_report_id: "none" }), []);
    expect(statementKinds()).toEqual(["BEGIN", "file", "COMMIT"]);
    expect(await query("SELECT file_name FROM report_file WHERE id_file = $1", [stored.value!])).toEqual([{ file_name: "none.xml" }]);
  });

  it("rolls the file row and earlier records back when a record insert fails", async () => {
    const before = await query("SELECT count(*) AS n FROM report_record");
    const stored = await insertReport(fileRow({ file_name: "broken.xml", meta_report_id: "broken" }), recordRows(1, 2, 2));
    const error =
      "error returned from database: (code: 1555) UNIQUE constraint failed: report_record.id_file, report_record.id_record";
    expect(stored).toEqual({ error });
    expect(statementKinds()).toEqual(["BEGIN", "file", "record", "record", "record", "ROLLBACK"]);
    expect(sent.logLines()).toEqual([{ level: 4, message: `[transaction] Error : ${error}` }]);
    expect(await query("SELECT * FROM report_file WHERE file_name = 'broken.xml'")).toEqual([]);
    expect(await query("SELECT count(*) AS n FROM report_record")).toEqual(before);
  });
});

describe("transaction", () => {
  it("rolls back when BEGIN itself fails and does not run the step", async () => {
    const db = await ReportDatabase.obj();
    await db.insert("BEGIN", []);
    await db.insert("INSERT INTO report_file (file_name) VALUES ($1)", ["outer.xml"]);
    const step = vi.fn(async () => {});
    const error = await db.transaction(step);
    expect(error).toBe("error returned from database: (code: 1) cannot start a transaction within a transaction");
    expect(step).not.toHaveBeenCalled();
    expect(statements().slice(-2)).toEqual(["BEGIN", "ROLLBACK"]);
    expect(await query("SELECT * FROM report_file WHERE file_name = 'outer.xml'")).toEqual([]);
  });

  it("adds a warning when the rollback fails too and returns the first failure", async () => {
    const db = await ReportDatabase.obj();
    const error = await db.transaction(async () => {
      await db.insert("ROLLBACK", []);
      throw new TypeError("step failed");
    });
    expect(error).toBe("[Error] TypeError (step failed)");
    expect(sent.logLines()).toEqual([
      { level: 4, message: "[transaction] Error : [Error] TypeError (step failed)" },
      {
        level: 4,
        message:
          "[transaction] Error in rollback : error returned from database: (code: 1) cannot rollback - no transaction is active",
      },
    ]);
  });
});

describe("a log line that cannot be written", () => {
  it("fails the transaction after its rollback, so the next one can begin", async () => {
    logRefusal = "log refused";
    const failing = insertReport(fileRow({ file_name: "unlogged.xml" }), recordRows(1, 1));
    await expect(failing).rejects.toBe("log refused");
    expect(statements().at(-1)).toBe("ROLLBACK");
    logRefusal = undefined;
    expect((await insertReport(fileRow({ file_name: "after.xml" }), recordRows(1))).error).toBeUndefined();
    expect(await query("SELECT file_name FROM report_file WHERE file_name IN ('unlogged.xml', 'after.xml')")).toEqual([
      { file_name: "after.xml" },
    ]);
  });
});

describe("duplicate test", () => {
  beforeAll(async () => {
    for (const [org, id] of [["A", "X"], [null, "nameless"], ["A", "---"], ["A", null]] as const)
      await insertReport(fileRow({ meta_org_name: org, meta_report_id: id }), []);
  });

  it.each([
    ["the same organisation and id", "A", "X", true],
    ["another organisation", "B", "X", false],
    ["the organisation in another case", "a", "X", false],
    ["another id", "A", "Y", false],
    ["a missing organisation on both sides", null, "nameless", true],
    ["a missing organisation on one side", "A", "nameless", false],
    ["no id, against a stored id of ---", "A", null, true],
    ["no id, from an organisation without such a report", "B", null, false],
  ])("finds a report with %s: %s", async (_, org, id, expected) => {
    expect(await isStoredReport(fileRow({ meta_org_name: org, meta_report_id: id }))).toBe(expected);
  });

  it("looks reports up by their id with 15 columns", async () => {
    const [row] = await selectReportByReportId("X");
    expect(Object.keys(row).sort()).toEqual([
      "file_name", "version", "meta_org_name", "meta_email", "meta_report_id", "meta_begin", "meta_end", "policy_domain",
      "policy_adkim", "policy_aspf", "policy_p", "policy_sp", "policy_pct", "policy_fo", "created",
    ].sort());
  });
});

describeInTimeZones("readBound", (zone) => {
  // 15:00 local on 12 March 2024, two days after New York's change to summer time.
  const expected: Record<string, string> = {
    UTC: "2024-03-05T00:00:00.000Z",
    "America/New_York": "2024-03-05T04:00:00.000Z",
    "Pacific/Tongatapu": "2024-03-04T11:00:00.000Z",
  };

  it.each([7, 7.9])("is today's local midnight less %d whole days of 86400 seconds", (days) => {
    const bound = readBound(days, new Date(2024, 2, 12, 15, 0, 0, 500));
    expect(new Date(bound * 1000).toISOString()).toBe(expected[zone]);
  });

  it("is today's local midnight for no days", () => {
    const now = new Date(2024, 2, 12, 0, 0, 0, 1);
    expect(readBound(0, now) * 1000).toBe(new Date(2024, 2, 12).getTime());
  });
});

describe("readDB", () => {
  const now = new Date(2030, 4, 10, 13, 30);
  const bound = new Date(2030, 4, 10).getTime() / 1000 - 7 * 86400;

  beforeAll(async () => {
    vi.useFakeTimers({ toFake: ["Date"], now });
    const reports: [string, string][] = [
      ["at-bound", String(bound)],
      ["spaced", ` ${bound + 5}\n`],
      ["before-bound", String(bound - 1)],
      ["text-begin", "soon"],
    ];
    for (const [name, begin] of reports) await insertReport(fileRow({ file_name: name, meta_begin: begin }), recordRows(1, 2));
    await insertReport(fileRow({ file_name: "no-records", meta_begin: String(bound) }), []);
  });
  afterAll(() => vi.useRealTimers());

  it("reads the records of reports begun at or after the bound, joined with their file rows", async () => {
    // The database gives the rows in an order of its own choosing.
    const read = (await readDB(7.5)).sort((a, b) => `${a.file_name}${a.id_record}`.localeCompare(`${b.file_name}${b.id_record}`));
    expect(read.map((r) => [r.file_name, r.id_record, r.meta_begin])).toEqual([
      ["at-bound", 1, bound],
      ["at-bound", 2, bound],
      ["spaced", 1, bound + 5],
      ["spaced", 2, bound + 5],
      ["text-begin", 1, "soon"],
      ["text-begin", 2, "soon"],
    ]);
    expect(Object.keys(read[0]).sort()).toEqual([
      "id_file", "id_record", "file_name", "version", "meta_org_name", "meta_email", "meta_report_id", "meta_begin",
      "meta_end", "policy_domain", "policy_adkim", "policy_aspf", "policy_p", "policy_sp", "policy_pct", "policy_fo",
      "created", "row_source_ip", "row_count", "eval_disposition", "eval_dkim", "eval_spf", "eval_reason",
      "ids_header_from", "ids_envelope_to", "ids_envelope_from", "results_dkim_json", "results_spf_json",
    ].sort());
    expect(sent.sent.filter((r) => r.name === "sql|select").map((r) => r.args.values)).toEqual([[bound]]);
  });
});
