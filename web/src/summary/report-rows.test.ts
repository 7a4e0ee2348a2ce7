// Reads of the summary page's rows over the real report database of the headless host.
import { createRoot } from "solid-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests } from "../../test/recording-transport";
import { reportXml } from "../../test/report-xml";
import type { Transport } from "../host";
import { analyzeReport, parseReport } from "../report/report-parser";
import { insertReport } from "../report/report-queries";
import { createReportRows } from "./report-rows";

let host: HeadlessHost;
// A query answer held back until the test lets it go, so that two reads overlap.
let holdNextSelect: Promise<void> | undefined;

beforeAll(async () => {
  host = startHeadlessHost();
  const holding: Transport = {
    async invoke(name, request) {
      const hold = name === "sql|select" ? holdNextSelect : undefined;
      if (hold) holdNextSelect = undefined;
      const answer = await host.transport.invoke(name, request);
      await hold;
      return answer;
    },
  };
  recordRequests(holding);
  const begin = Math.floor(Date.now() / 1000) - 30 * 86400;
  const { reportFile, reportRecords } = analyzeReport("month-old.xml", parseReport(reportXml({ org: "o", reportId: "month-old", begin })).value!);
  expect((await insertReport(reportFile, reportRecords)).error).toBeUndefined();
});
afterAll(() => host.dispose());

describe("the rows the summary page shows", () => {
  it("are those of the read started last when two reads overlap", async () => {
    let days = 7;
    const { rows, readData } = createRoot(() => createReportRows(() => days));
    let release!: () => void;
    holdNextSelect = new Promise((done) => (release = done));

    const weekRead = readData();
    days = 60;
    await readData();
    expect(rows().map((row) => row.meta_report_id)).toEqual(["month-old"]);
    release();
    await weekRead;
    expect(rows().map((row) => row.meta_report_id)).toEqual(["month-old"]);

    days = 7;
    await readData();
    expect(rows()).toEqual([]);
  });
});
