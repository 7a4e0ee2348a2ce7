import { describe, expect, it } from "vitest";

import { reportRow as row } from "../../test/report-row";
import { describeInTimeZones } from "../../test/time-zones";
import {
  getDayBeginning,
  getDisposition,
  getElementResults,
  getResultType,
  getTimestampOfDayBeginning,
  parseDate,
  parseResult,
} from "./report-analytics";

const localDate = (ms: number | Date) => {
  const d = new Date(ms);
  return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds()];
};

describe("parseDate", () => {
  it.each([
    [10, 20, 15_000],
    [10, undefined, 10_000],
    [10, null, 10_000],
    [null, null, 0],
    [undefined, undefined, 0],
    [null, 20, 10_000],
    ["1524182400", "1524268799 ", 1_524_225_599_500],
    [" \n1524182400\n", undefined, 1_524_182_400_000],
    ["12 and more", undefined, 12_000],
    [10.9, undefined, 10_000],
    [-3.9, undefined, -3_000],
    ["+7", "-1", 3_000],
  ])("of %j and %j is %d", (begin, end, expected) => {
    expect(parseDate(begin, end)).toBe(expected);
  });

  it.each([["abc"], [""], ["x10"]])("of a text without a number (%j) is not a number", (begin) => {
    expect(parseDate(begin)).toBeNaN();
    expect(parseDate(10, begin)).toBeNaN();
  });
});

describeInTimeZones("day beginnings", (zone) => {
  it.each([
    ["the next day across a month end", [2024, 0, 31, 15, 30], 1, [2024, 2, 1]],
    ["the day before across February's end", [2024, 2, 1, 0, 0], -1, [2024, 2, 29]],
    ["the same day", [2023, 11, 31, 23, 59], 0, [2023, 12, 31]],
    ["the next year", [2023, 11, 31, 23, 59], 1, [2024, 1, 1]],
    ["a day after the spring change of clocks", [2024, 2, 10, 12, 0], 1, [2024, 3, 11]],
    ["the day of the spring change", [2024, 2, 9, 12, 0], 1, [2024, 3, 10]],
    ["a day before the autumn change", [2024, 10, 4, 6, 0], -1, [2024, 11, 3]],
    ["a week across the autumn change", [2024, 10, 1, 6, 0], 7, [2024, 11, 8]],
  ])("getDayBeginning gives local midnight of %s", (_, [y, m, d, h, min], days, [ey, em, ed]) => {
    const date = new Date(y, m, d, h, min);
    const before = date.getTime();
    const beginning = getDayBeginning(date, days);
    expect(localDate(beginning)).toEqual([ey, em, ed, 0, 0, 0, 0]);
    expect(date.getTime()).toBe(before);
    expect(localDate(getDayBeginning(before, days))).toEqual(localDate(beginning));
  });

  it("dates a report of one UTC day by the local day of its midpoint", () => {
    const begin = Date.UTC(2024, 0, 15) / 1000;
    const day = getTimestampOfDayBeginning(row({ meta_begin: begin, meta_end: begin + 86399 }));
    expect(localDate(day)).toEqual([2024, 1, zone === "Pacific/Tongatapu" ? 16 : 15, 0, 0, 0, 0]);
  });

  it("dates a report without an end by its begin, also when the begin was kept as text", () => {
    const begin = new Date(2024, 5, 3, 23, 59, 59).getTime() / 1000;
    expect(localDate(getTimestampOfDayBeginning(row({ meta_begin: ` ${begin}` })))).toEqual([2024, 6, 3, 0, 0, 0, 0]);
  });
});

describe("classification", () => {
  it.each([
    ["pass", "fail", "pass"],
    ["fail", "pass", "pass"],
    ["pass", null, "pass"],
    ["fail", "fail", "fail"],
    ["fail", null, "other"],
    ["fail", "softfail", "other"],
    ["Pass", "Fail", "other"],
    [" pass", "fail", "other"],
    [null, null, "other"],
  ])("DKIM %j with SPF %j is %s", (eval_dkim, eval_spf, expected) => {
    expect(getResultType(row({ eval_dkim, eval_spf }))).toBe(expected);
  });

  it.each([
    ["none", "none"],
    ["quarantine", "quarantine"],
    ["reject", "reject"],
    ["Reject", "other"],
    ["", "other"],
    [null, "other"],
    ["pass", "other"],
  ])("disposition %j is %s", (eval_disposition, expected) => {
    expect(getDisposition(row({ eval_disposition }))).toBe(expected);
  });
});

const results = (...entries: [string | null, string | null][]) =>
  JSON.stringify(entries.map(([domain, result]) => ({ domain, result })));

describe("aligned authentication results", () => {
  it.each([
    ["strict, same domain in other case", "Example.ORG", "s", results(["example.org", "pass"]), "pass"],
    ["strict, only a subdomain", "example.org", "s", results(["mail.example.org", "pass"]), undefined],
    ["strict, the first of two equal domains", "example.org", "s", results(["example.org", "fail"], ["EXAMPLE.org", "pass"]), "fail"],
    ["strict, an empty From domain", "", "s", results(["example.org", "pass"], ["", "none"]), "none"],
    ["relaxed, shortest domain wins", "example.org", "r", results(["mail.example.org", "fail"], ["example.org", "pass"]), "pass"],
    ["relaxed, equal lengths keep list order", "example.org", "r", results(["a.example.org", "fail"], ["b.example.org", "pass"]), "fail"],
    ["relaxed, a plain text suffix", "example.org", "r", results(["notexample.org", "temperror"]), "temperror"],
    ["relaxed, no parent domain", "mail.example.org", "r", results(["example.org", "pass"], ["org", "pass"]), undefined],
    ["relaxed, an empty From domain", "", "r", results(["mail.example.org", "fail"], ["x.org", "pass"]), "pass"],
    ["an upper-case S is relaxed", "example.org", "S", results(["mail.example.org", "pass"]), "pass"],
    ["a missing mode is relaxed", "example.org", null, results(["mail.example.org", "pass"]), "pass"],
  ])("%s", (_, ids_header_from, mode, json, expected) => {
    const found = getElementResults(
      row({ ids_header_from, policy_adkim: mode, policy_aspf: mode, results_dkim_json: json, results_spf_json: json }),
    );
    expect(found.authResultDKIM).toBe(expected);
    expect(found.authResultSPF).toBe(expected);
  });

  it("takes DKIM and SPF each by its own alignment mode", () => {
    const json = results(["mail.example.org", "pass"]);
    const found = getElementResults(
      row({ ids_header_from: "example.org", policy_adkim: "s", policy_aspf: "r", results_dkim_json: json, results_spf_json: json }),
    );
    expect(found).toEqual({ authResultDKIM: undefined, authResultSPF: "pass" });
  });

  it("gives nothing for a record without a From domain", () => {
    const json = results(["example.org", "pass"]);
    expect(getElementResults(row({ results_dkim_json: json, results_spf_json: json }))).toEqual({});
  });

  it.each([
    ["nothing", null, []],
    ["an unparsable text", "[{", []],
    ["a JSON object", '{"domain":"a","result":"pass"}', []],
    ["entries with a null domain", results([null, "pass"]), []],
    ["a null element and others", '[null,{"domain":"a","result":"pass"},5,{"domain":"b"},{"domain":"c","result":"fail","x":1}]', [
      { domain: "a", result: "pass" },
      { domain: "c", result: "fail" },
    ]],
  ])("parseResult of %s", (_, json, expected) => {
    expect(parseResult(json)).toEqual(expected);
  });
});
