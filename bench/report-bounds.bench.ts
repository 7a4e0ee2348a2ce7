// What the largest report the import accepts costs in the program: a report at the bounds of one
// report (its records, markup, value length and file size all near their bounds) is imported by the
// page's own ReportProcessor in the program's web view, plain and gzip-compressed, each in a program
// of its own, so that the web process's peak resident size (VmHWM) is that import's. Beside it, in the
// same run, a report of the size of the largest seen from real receivers (3,555 records, 3.6 MB).
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { it } from "vitest";

import { makeTempHome, startProgram } from "../e2e/harness";
import { inPage, injectImportModules } from "../e2e/import-modules";
import { BUSY_TICKS } from "./busy-ticks";
import { webProcessesOf } from "../e2e/process-tree";
import { MAX_EXPANDED_BYTES } from "../web/src/foundation/archive-texts";
import { MAX_REPORT_MARKUP, MAX_REPORT_RECORDS, MAX_TEXT_CHARS } from "../web/src/report/report-bounds";

interface ReportShape {
  label: string;
  records: number;
  /** DKIM results of each record, three elements each. */
  dkimResults: number;
  /** The size the text is filled to with each record's reason. */
  bytes: number;
  org: string;
}

function recordXml(n: number, dkimResults: number, comment: string): string {
  const dkim = Array.from({ length: dkimResults }, (_, k) => `<dkim><domain>s${k}.example.org</domain><result>pass</result></dkim>`);
  return (
    `<record><row><source_ip>10.${(n >> 16) & 255}.${(n >> 8) & 255}.${n & 255}</source_ip><count>${n + 1}</count>` +
    "<policy_evaluated><disposition>none</disposition><dkim>pass</dkim><spf>fail</spf>" +
    `<reason><type>local_policy</type><comment>${comment}</comment></reason></policy_evaluated></row>` +
    "<identifiers><header_from>example.org</header_from></identifiers>" +
    `<auth_results>${dkim.join("")}<spf><domain>mail.example.org</domain><result>fail</result></spf></auth_results></record>`
  );
}

// Each record's comment takes what the size leaves after the rest of the record.
function reportText(shape: ReportShape): string {
  const head =
    '<?xml version="1.0" encoding="UTF-8"?>\n<feedback><report_metadata>' +
    `<org_name>${shape.org}</org_name><report_id>bench-${shape.records}</report_id>` +
    "<date_range><begin>1700000000</begin><end>1700086399</end></date_range></report_metadata>" +
    "<policy_published><domain>example.org</domain><adkim>r</adkim><aspf>s</aspf><p>none</p></policy_published>";
  const tail = "</feedback>";
  const bare = recordXml(99_999, shape.dkimResults, "").length;
  const commentLength = Math.floor((shape.bytes - head.length - tail.length) / shape.records) - bare;
  const comment = "c".repeat(Math.min(commentLength, MAX_TEXT_CHARS - 100));
  return head + Array.from({ length: shape.records }, (_, n) => recordXml(n, shape.dkimResults, comment)).join("") + tail;
}

const occurrences = (text: string, part: string) => text.split(part).length - 1;
// Every "<" but that of an end tag, as the bound counts.
const markupOf = (text: string) => occurrences(text, "<") - occurrences(text, "</");

// Below the size bound by a little: record addresses and counts grow by a byte here and there.
const atBounds: ReportShape = {
  label: "at the bounds",
  records: MAX_REPORT_RECORDS,
  dkimResults: Math.floor((MAX_REPORT_MARKUP / MAX_REPORT_RECORDS - markupOf(recordXml(0, 0, ""))) / 3),
  bytes: MAX_EXPANDED_BYTES - 1024 * 1024,
  org: "o".repeat(MAX_TEXT_CHARS),
};
const realSized: ReportShape = { label: "real-sized", records: 3555, dkimResults: 1, bytes: 3_600_000, org: "google.com" };

const peakKiB = (pid: number) => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))![1]);
const mib = (kib: number) => (kib / 1024).toFixed(0);

interface Outcome {
  seconds: number;
  /** The longest the page's thread went without running another task, such as a close request. */
  longestBusyMs: number;
  errors: string[];
  stored: number;
  peakMiB: string;
  startMiB: string;
}

async function importInProgram(file: string, content: string | Uint8Array): Promise<Outcome> {
  const home = makeTempHome();
  const source = join(home.path, "in");
  const processed = join(home.path, "done");
  mkdirSync(source);
  mkdirSync(processed);
  writeFileSync(join(source, file), content);
  const program = await startProgram(home);
  try {
    await injectImportModules(program.driver);
    const web = webProcessesOf(program.pid);
    const peak = () => Math.max(...web.map(peakKiB));
    const startMiB = mib(peak());
    const run = await inPage<Omit<Outcome, "peakMiB" | "startMiB">>(
      program.driver,
      `${BUSY_TICKS}
       const begin = performance.now();
       const processor = new modules.ReportProcessor();
       let state = await processor.init(args[0], args[1]);
       while (!state.finished) state = await processor.next();
       const seconds = (performance.now() - begin) / 1000;
       const longestBusyMs = stopTicks();
       const db = await modules.ReportDatabase.obj();
       const [{ n }] = await db.select("SELECT count(*) AS n FROM report_record", []);
       return { seconds, longestBusyMs, errors: processor.errors.map((e) => e.message.slice(0, 120)), stored: n };`,
      source,
      processed,
    );
    return { ...run, peakMiB: mib(peak()), startMiB };
  } finally {
    await program.quit();
    home.remove();
  }
}

function describeRun(shape: ReportShape, text: string, kind: string, outcome: Outcome): string {
  const size = `${(text.length / 1024 / 1024).toFixed(1)} MiB`;
  const failed = outcome.errors.length > 0 ? `; FAILED: ${outcome.errors.join("; ")}` : "";
  return (
    `${shape.label} report (${shape.records} records, ${markupOf(text)} markup, ${size}, ${kind}): ` +
    `import ${outcome.seconds.toFixed(1)} s (busy at most ${(outcome.longestBusyMs / 1000).toFixed(1)} s in one go), ${outcome.stored} records stored, ` +
    `web process peak ${outcome.peakMiB} MiB (${outcome.startMiB} MiB before the import)${failed}`
  );
}

it("imports a report at the bounds of one report, beside a real-sized one", async () => {
  const seconds: Record<string, number> = {};
  for (const shape of [realSized, atBounds]) {
    const text = reportText(shape);
    for (const [kind, content] of [
      [".xml", text],
      [".xml.gz", gzipSync(text)],
    ] as const) {
      const outcome = await importInProgram(`report${kind}`, content);
      seconds[`${shape.label}${kind}`] = outcome.seconds;
      console.log(describeRun(shape, text, kind, outcome));
    }
  }
  for (const kind of [".xml", ".xml.gz"])
    console.log(`${kind}: the report at the bounds takes ${(seconds[`at the bounds${kind}`] / seconds[`real-sized${kind}`]).toFixed(1)} times as long as the real-sized one`);
}, 900_000);
