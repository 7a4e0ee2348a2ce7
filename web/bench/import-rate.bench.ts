// Import rate: report files per second through ReportProcessor on the headless host, for a folder of
// 1,000 reports of 10 records each.
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";

import { ReportProcessor } from "../src/report/report-processor";
import { startHeadlessHost, type HeadlessHost } from "../test/headless-host";
import { reportXml } from "../test/report-xml";

const FILES = 1000;
const RECORDS = 10;

let host: HeadlessHost;

beforeAll(() => {
  host = startHeadlessHost();
});
afterAll(() => host.dispose());

it(`imports ${FILES} report files of ${RECORDS} records`, async () => {
  const source = join(host.home, "in");
  const processed = join(host.home, "done");
  mkdirSync(source);
  mkdirSync(processed);
  for (let n = 0; n < FILES; n++)
    writeFileSync(join(source, `report-${n}.xml`), reportXml({ org: "bench.example", reportId: `bench-${n}`, records: RECORDS }));

  const processor = new ReportProcessor();
  const started = performance.now();
  let state = await processor.init(source, processed);
  while (!state.finished) state = await processor.next();
  const seconds = (performance.now() - started) / 1000;

  expect(readdirSync(processed)).toHaveLength(FILES);
  expect(processor.errors).toEqual([]);
  console.log(
    `import rate: ${(FILES / seconds).toFixed(1)} report files/s ` +
      `(${FILES} files of ${RECORDS} records in ${seconds.toFixed(2)} s)`,
  );
});
