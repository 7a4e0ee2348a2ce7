// A small gzip report with many bytes after its stream, imported by the program as it opens: the web
// process holds the file, and not a copy of its tail as a list of numbers, many times its size.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { describe, expect, it } from "vitest";

import { reportXml } from "../web/test/report-xml";
import { homePerTest } from "./harness";
import { webProcessesOf } from "./process-tree";
import { domainFolders, filesIn } from "./report-folders";
import { writeSettings } from "./settings-file";
import { selectRows, waitForLog, waitUntilLoaded } from "./summary-page";

const MB = 1000 * 1000;
const TRAILING_ZEROS = 60 * 1024 * 1024;
const WEB_PROCESS_BOUND = 800 * MB;

// The most the process has held in memory at any one time, as the kernel keeps it ("VmHWM", in kB).
function peakResidentBytes(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/^VmHWM:\s*(\d+) kB$/m.exec(status)![1]) * 1024;
}

describe("a gzip report followed by 60 MiB of zero bytes", () => {
  const run = homePerTest();

  it("is stored and moved, and the web process stays within 800 MB", async () => {
    const folders = domainFolders(run.home);
    const reportId = "trailing-zeros";
    const report = gzipSync(reportXml({ org: "receiver.example", reportId }));
    const file = `${reportId}.xml.gz`;
    writeFileSync(join(folders.pathSource, file), Buffer.concat([report, Buffer.alloc(TRAILING_ZEROS)]));
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });

    const { driver, pid } = await run.start();
    await waitUntilLoaded(driver);
    await waitForLog(run.home, "[processDmarc] finished (1 reports)");

    expect(await selectRows(driver, "SELECT meta_report_id FROM report_file")).toEqual([{ meta_report_id: reportId }]);
    expect(filesIn(folders.pathProcessed)).toEqual([file]);
    const web = webProcessesOf(pid);
    expect(web.length).toBeGreaterThan(0);
    for (const process of web) expect(peakResidentBytes(process)).toBeLessThanOrEqual(WEB_PROCESS_BOUND);
  }, 120_000);
});
