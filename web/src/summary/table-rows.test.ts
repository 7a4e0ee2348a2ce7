import { beforeAll, describe, expect, it } from "vitest";

import { reportRow, rowOfLocalDay } from "../../test/report-rows";
import type { ReportRow } from "../report/rows";
import { describeInTimeZones } from "../../test/time-zones";
import { defaultRange, dateOfInput, inputTextOf } from "./table-range";
import { datedTableRows, processedFolderOf, rowsInRange } from "./table-rows";

// Joining a folder and a file name needs the host's path separator.
beforeAll(() => {
  globalThis.__VARDEKO__ ??= { windowLabel: "main", webviewLabel: "main", pathSeparator: "/", pathDelimiter: ":" };
});

// The records lie from 9 days before "today" to 2 days after it; each is named "<day>/<arrival>".
const RECORD_DAYS = [1, 0, -9, 2, -7, 0, -8, 1];

describeInTimeZones("the lines of a report table", () => {
  // Made in the zone under test, after it is set.
  let today: Date;
  let reports: ReportRow[];
  beforeAll(() => {
    today = new Date(2024, 4, 15, 16, 30);
    reports = RECORD_DAYS.map((days, index) => rowOfLocalDay(today, days, { meta_org_name: `${days}/${index}` }));
  });
  const dayOf = (days: number) => new Date(today.getFullYear(), today.getMonth(), today.getDate() + days);
  const listed = (from: Date, to: Date) =>
    rowsInRange(datedTableRows(reports, "/done"), { from, to }).map((row) => row.orgName);

  it.each([
    ["the default range, both ends included", -7, 1, ["-7/4", "0/1", "0/5", "1/0", "1/7"]],
    ["one day in both inputs", 0, 0, ["0/1", "0/5"]],
    ["every day, one day's records in arrival order", -9, 2, ["-9/2", "-8/6", "-7/4", "0/1", "0/5", "1/0", "1/7", "2/3"]],
    ["a From day after the To day", 1, 0, []],
  ])("%s", (_case, from, to, expected) => {
    expect(listed(dayOf(from), dayOf(to))).toEqual(expected);
  });

  it("lists nothing while an input is cleared", () => {
    expect(listed(dateOfInput(""), dayOf(1))).toEqual([]);
    expect(listed(dayOf(-9), dateOfInput(""))).toEqual([]);
  });

  it("never lists a record whose report period is not numeric", () => {
    const undated = [
      reportRow({ meta_begin: "soon", meta_end: "later" }),
      rowOfLocalDay(today, 0, { meta_end: "later" }),
      rowOfLocalDay(today, 0, { meta_begin: "soon" }),
    ];
    expect(datedTableRows(undated, "")).toEqual([]);
  });

  it("starts the range N days back, N at least 7 and 30 when unset, and ends it tomorrow", () => {
    expect(defaultRange(today, 30)).toEqual({ from: dayOf(-30), to: dayOf(1) });
    expect(defaultRange(today, 3)).toEqual({ from: dayOf(-7), to: dayOf(1) });
    expect(defaultRange(today, undefined)).toEqual({ from: dayOf(-30), to: dayOf(1) });
  });

  it("reads a chosen day as its local midnight and shows an invalid date as an empty input", () => {
    expect(dateOfInput("2024-03-31")).toEqual(new Date(2024, 2, 31));
    expect(inputTextOf(new Date(2024, 2, 31))).toBe("2024-03-31");
    expect(inputTextOf(dateOfInput(""))).toBe("");
  });
});

describe("one line of a report table", () => {
  const full = reportRow({
    file_name: "report.xml",
    meta_org_name: "receiver.example",
    meta_begin: 1715731200,
    meta_end: 1715817599,
    row_count: "12",
    row_source_ip: "192.0.2.7",
    eval_disposition: "quarantine",
    eval_reason: "forwarded",
    eval_dkim: "fail",
    eval_spf: "pass",
    ids_header_from: "example.org",
    policy_adkim: "r",
    policy_aspf: "s",
    results_dkim_json: '[{"domain":"mail.example.org","result":"fail"},{"domain":"example.org","result":"pass"}]',
    results_spf_json: '[{"domain":"bounce.example.org","result":"pass"}]',
  });

  it("takes the record's values, its aligned results and the file's place in the processed folder", () => {
    const [line] = datedTableRows([full], "/mail/done");
    expect(line).toEqual({
      representingTime: new Date(1715774399500).setHours(0, 0, 0, 0),
      beginTime: new Date(1715731200_000),
      endTime: new Date(1715817599_000),
      filePath: "/mail/done/report.xml",
      orgName: "receiver.example",
      nMail: "12",
      ipAddr: "192.0.2.7",
      disposition: "quarantine",
      reason: "forwarded",
      DKIMevaluated: "fail",
      SPFevaluated: "pass",
      DKIMAuth: "pass",
      SPFAuth: undefined,
    });
  });

  it("dates a missing begin or end at the epoch start and joins a missing folder or name as empty", () => {
    const [line] = datedTableRows([reportRow({ meta_begin: 1715731200 })], "");
    expect(line.endTime).toEqual(new Date(0));
    expect(line.filePath).toBe("");
    expect(datedTableRows([reportRow({ meta_end: 1715731200, file_name: "a.xml" })], "/done")[0]).toMatchObject({
      beginTime: new Date(0),
      filePath: "/done/a.xml",
    });
  });

  it.each([
    ["/done", "/done/a.xml"],
    ["/done/", "/done/a.xml"],
    ["", "a.xml"],
  ])("joins the folder %j and a file's name as %j", (folder, path) => {
    expect(datedTableRows([rowOfLocalDay(new Date(2024, 4, 15), 0, { file_name: "a.xml" })], folder)[0].filePath).toBe(path);
  });

  it("takes each record's aligned results from its own columns, however many records share their texts", () => {
    const alike = { ...full, results_dkim_json: '[{"domain":"mail.example.org","result":"pass"}]' };
    const lines = datedTableRows(
      [
        alike,
        { ...alike, policy_adkim: "s" },
        { ...alike, ids_header_from: "other.example" },
        { ...alike, ids_header_from: null },
        { ...alike, results_dkim_json: '[{"domain":"example.org","result":"fail"}]' },
        alike,
      ],
      "",
    );
    expect(lines.map((line) => line.DKIMAuth)).toEqual(["pass", undefined, undefined, undefined, "fail", "pass"]);
  });

  it.each([
    [{ "example.org": { pathSource: "/in", pathProcessed: "/done", serverAddresses: "" } }, "example.org", "/done"],
    [{ "example.org": { pathSource: "/in", pathProcessed: "/done", serverAddresses: "" } }, "Example.org", ""],
    [{}, "toString", ""],
    [undefined, "example.org", ""],
  ])("finds the processed folder of %j for %j: %j", (configOnDomain, domain, folder) => {
    expect(processedFolderOf(configOnDomain, domain)).toBe(folder);
  });
});
