import { expect, it } from "vitest";

import { reportRow } from "../../../test/report-rows";
import { describeInTimeZones } from "../../../test/time-zones";
import { getDisposition, getResultType } from "../../report/report-analytics";
import type { ReportRow } from "../../report/rows";
import { countMailsByDay } from "./daily-counts";

type LocalTime = [year: number, month: number, day: number, hour?: number, minute?: number];

// Built inside the tests: the time zone is set only when the suite runs.
const epochSeconds = ([year, month, day, hour = 0, minute = 0]: LocalTime) =>
  new Date(year, month - 1, day, hour, minute).getTime() / 1000;

/** A report row whose period runs `minutes` from the local time given. */
function rowAt(start: LocalTime, values: Partial<ReportRow>, minutes = 60): ReportRow {
  const begin = epochSeconds(start);
  return reportRow({ meta_begin: begin, meta_end: begin + minutes * 60, ...values });
}

const midnight = ([year, month, day]: LocalTime) => new Date(year, month - 1, day).getTime();

const byResult = (rows: ReportRow[]) => countMailsByDay(rows, ["pass", "fail", "other"], getResultType);
const byDisposition = (rows: ReportRow[]) =>
  countMailsByDay(rows, ["none", "quarantine", "reject", "other"], getDisposition);

const pass = { eval_dkim: "pass", eval_spf: "fail" };
const fail = { eval_dkim: "fail", eval_spf: "fail" };

describeInTimeZones("mail counts per day", () => {
  it.each<[string, [LocalTime, Partial<ReportRow>, number?][], [LocalTime, ...number[]][]]>([
    [
      "days 1 and 4 only: no data row between them",
      [[[2024, 5, 4, 9], { ...fail, row_count: "2" }], [[2024, 5, 1, 9], { ...pass, row_count: "3" }]],
      [[[2024, 5, 1], 3, 0, 0], [[2024, 5, 4], 0, 2, 0]],
    ],
    [
      "rows of one day summed by class",
      [
        [[2024, 5, 1, 1], { ...pass, row_count: "3" }],
        [[2024, 5, 1, 20], { ...pass, row_count: "4" }],
        [[2024, 5, 1, 12], { ...fail, row_count: "5" }],
      ],
      [[[2024, 5, 1], 7, 5, 0]],
    ],
    ["a count with a trailing word adds its leading number", [[[2024, 5, 1], { ...pass, row_count: "12 mails" }]], [[[2024, 5, 1], 12, 0, 0]]],
    ["a count that is no number adds 0, and the day stays", [[[2024, 5, 1], { ...pass, row_count: "many" }]], [[[2024, 5, 1], 0, 0, 0]]],
    ["a missing count adds 0", [[[2024, 5, 1], { ...pass, row_count: null }]], [[[2024, 5, 1], 0, 0, 0]]],
    [
      "DKIM fail with SPF pass is a pass, DKIM fail without SPF neither",
      [[[2024, 5, 1], { eval_dkim: "fail", eval_spf: "pass", row_count: "1" }], [[2024, 5, 1], { eval_dkim: "fail", row_count: "2" }]],
      [[[2024, 5, 1], 1, 0, 2]],
    ],
    [
      "a period ending just before local midnight and one starting just after it are two days",
      [[[2024, 5, 1, 23], { ...pass, row_count: "1" }, 59], [[2024, 5, 2, 0, 1], { ...pass, row_count: "2" }, 59]],
      [[[2024, 5, 1], 1, 0, 0], [[2024, 5, 2], 2, 0, 0]],
    ],
    [
      "the days around the spring change of clocks, each at its local midnight",
      [
        [[2024, 3, 11, 12], { ...pass, row_count: "3" }],
        [[2024, 3, 10, 1], { ...pass, row_count: "1" }],
        [[2024, 3, 10, 22], { ...fail, row_count: "2" }],
        [[2024, 3, 9, 12], { ...pass, row_count: "4" }],
      ],
      [[[2024, 3, 9], 4, 0, 0], [[2024, 3, 10], 1, 2, 0], [[2024, 3, 11], 3, 0, 0]],
    ],
    [
      "the day of the autumn change, 25 hours long, is one day",
      [[[2024, 11, 3, 0, 30], { ...pass, row_count: "1" }], [[2024, 11, 3, 23], { ...pass, row_count: "2" }, 59]],
      [[[2024, 11, 3], 3, 0, 0]],
    ],
  ])("by result: %s", (_, rows, expected) => {
    const counts = byResult(rows.map(([start, values, minutes]) => rowAt(start, values, minutes)));
    expect(counts).toEqual(expected.map(([day, ...numbers]) => [midnight(day), ...numbers]));
  });

  it("counts a disposition by its exact text: Reject with a capital is another one", () => {
    const rows = ["none", "quarantine", "reject", "Reject", null].map((eval_disposition, n) =>
      rowAt([2024, 5, 1], { eval_disposition, row_count: String(10 ** n) }),
    );
    expect(byDisposition(rows)).toEqual([[midnight([2024, 5, 1]), 1, 10, 100, 11_000]]);
  });

  it("leaves out a row whose period is no number, and the day it would have had", () => {
    const rows = [
      reportRow({ ...pass, meta_begin: "soon", meta_end: "later", row_count: "5" }),
      reportRow({ ...pass, meta_begin: epochSeconds([2024, 5, 1]), meta_end: "x", row_count: "6" }),
      rowAt([2024, 5, 2], { ...pass, row_count: "1" }),
    ];
    expect(byResult(rows)).toEqual([[midnight([2024, 5, 2]), 1, 0, 0]]);
  });

  it("gives no data row for no rows", () => {
    expect(byResult([])).toEqual([]);
  });
});

describeInTimeZones("a report of one UTC day", (zone) => {
  it("is counted on the local day of its midpoint", () => {
    const begin = Date.UTC(2024, 0, 15) / 1000;
    const counts = byResult([reportRow({ ...pass, meta_begin: begin, meta_end: begin + 86399, row_count: "1" })]);
    const day = zone === "Pacific/Tongatapu" ? 16 : 15;
    expect(counts).toEqual([[midnight([2024, 1, day]), 1, 0, 0]]);
  });
});
