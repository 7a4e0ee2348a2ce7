// Imports the report files of one domain's source folder, one file per `next` call, so that the
// caller can show progress and stop between two files.
import { FileUtil, type ArchiveResult } from "../foundation/file-util";
import { HostPath } from "../host";
import { EscapedLog } from "../foundation/escaped-log";
import { BYTES_BETWEEN_TURNS, yieldToPage } from "../foundation/page-turn";
import type { ValueResult } from "../foundation/results";
import {
  getDayBeginning,
  getDisposition,
  getElementResults,
  getResultType,
  getTimestampOfDayBeginning,
  parseDate,
  parseResult,
  selectResult,
} from "./report-analytics";
import { mayStillArrive, unchangedSince, type FileReading } from "./file-arrival";
import { tooLongText } from "./report-bounds";
import { analyzeReport, parseReport, type AnalyzedReport } from "./report-parser";
import { insertReport, isStoredReport, readDB, selectReportByReportId } from "./report-queries";

export interface ProcessState {
  finished: boolean;
  nFiles: number;
  nDone: number;
}

/** The step at which a file or one of its reports failed. */
export type ProcessStage = "loading" | "parsing" | "inserting" | "moving";

export interface ProcessError {
  path: string;
  stage: ProcessStage;
  message: string;
  /** Present when the host refused a path as one the program may not use. */
  forbidden?: true;
}

type LoadResult = ArchiveResult;

/** A report file's texts, and how the file was when they were read. */
interface LoadedFile extends LoadResult {
  reading: FileReading;
}

// What became of one report: stored, found stored or given up as broken; refused by the database;
// not well-formed in a file that may still be being written.
type ReportOutcome = "settled" | "unstored" | "unfinished";

/** The report's rows, or why it is broken. */
type ReadReport = ValueResult<AnalyzedReport> & { notWellFormed?: boolean };

// Decided by the end of the path, in this order and case-sensitive: a.xml.gz is a gzip file.
const REPORT_FILE_KINDS: [suffix: string, load: (path: string) => Promise<LoadResult>][] = [
  [".zip", (path) => FileUtil.tryLoadZippedTextFiles(path, "zip")],
  [".gz", (path) => FileUtil.tryLoadZippedTextFiles(path, "gzip")],
  [".xml", loadPlainReport],
];

async function loadPlainReport(path: string): Promise<LoadResult> {
  const loaded = await FileUtil.tryLoadTextFile(path);
  return loaded.text !== undefined ? { value: [loaded.text] } : { error: loaded.error };
}

export class ReportProcessor {
  static readonly readDB = readDB;
  static readonly parseDate = parseDate;
  static readonly getDayBeginning = getDayBeginning;
  static readonly getTimestampOfDayBeginning = getTimestampOfDayBeginning;
  static readonly getResultType = getResultType;
  static readonly getDisposition = getDisposition;
  static readonly getElementResults = getElementResults;
  static readonly selectResult = selectResult;
  static readonly parseResult = parseResult;

  readonly parseReport = parseReport;
  readonly analyzeReport = analyzeReport;
  readonly insertReport = insertReport;
  readonly selectReportByReportId = selectReportByReportId;

  private _files: string[] = [];
  private _nFiles = 0;
  private _ixFile = -1;
  private _srcDir = "";
  private _destDir = "";
  private _errors: ProcessError[] = [];

  /** The run's failures, in order of occurrence. */
  get errors(): readonly ProcessError[] {
    return this._errors;
  }

  /** Lists the source folder once; rejects, changing nothing, when it cannot be listed. */
  async init(srcDir: string, destDir: string): Promise<ProcessState> {
    const files = await FileUtil.enumerateFiles(srcDir);
    this._files = files;
    this._nFiles = files.length;
    this._ixFile = 0;
    this._srcDir = srcDir;
    this._destDir = destDir;
    this._errors = [];
    return { finished: this._nFiles < 1, nFiles: this._nFiles, nDone: 0 };
  }

  /** Handles the next listed file. A rejection leaves the file to be handled again. */
  async next(): Promise<ProcessState> {
    // A processor whose listing failed has nothing to handle.
    if (this._ixFile < 0 || this._ixFile >= this._nFiles) return { finished: true, nFiles: this._nFiles, nDone: this._nFiles };
    await this.doExecOne();
    this._ixFile += 1;
    return { finished: this._ixFile >= this._nFiles, nFiles: this._nFiles, nDone: this._ixFile };
  }

  async doExecOne(): Promise<void> {
    const name = this._files[this._ixFile];
    const path = FileUtil.combine(this._srcDir, name);
    const loaded = await this.loadReportFiles(path);
    if (loaded === undefined) {
      await EscapedLog.i(`[doExecOne] skipped not-DMARC-report file [${path}]`);
      return;
    }
    await EscapedLog.i(`[doExecOne] loaded [${path}]`);
    const arriving = mayStillArrive(loaded.reading);
    const checked = this.checkLoadResult(path, loaded);
    if (checked.value === undefined) {
      if (loaded.cutShort && arriving) return this.leaveUnfinished(name);
      await EscapedLog.w(`[doExecOne] Problem on ${name} : ${checked.error}`);
      this._errors.push({ path, stage: "loading", message: `(error in loading) ${checked.error}` });
      return;
    }
    if (checked.value.length === 0) {
      await EscapedLog.i(`[doExecOne] no files detected in the compressed file ${name}`);
      return;
    }
    if (await this.importReports(name, path, checked.value, arriving)) await this.moveToProcessed(name, path, loaded.reading);
  }

  /** The report texts of a report file, or nothing for a file of any other kind. */
  async loadReportFiles(path: string): Promise<LoadedFile | undefined> {
    const load = REPORT_FILE_KINDS.find(([suffix]) => path.endsWith(suffix))?.[1];
    if (load === undefined) return undefined;
    // Taken before the read, so that a change during the read shows at the move.
    const stat = (await FileUtil.tryStatFile(path)).value;
    const loaded = await load(path);
    return { ...loaded, reading: { stat, readAt: Date.now() } };
  }

  /** The report texts, or the problem that keeps the file in its folder. */
  checkLoadResult(path: string, loaded: LoadResult): ValueResult<string[]> {
    if (loaded.error != null) return { error: `Error in loading report file [${path}] : ${loaded.error}` };
    if (loaded.value === undefined) return { error: `Report file [${path}] not found` };
    return { value: loaded.value };
  }

  // Whether the file may leave its folder: every report in it settled.
  private async importReports(name: string, path: string, texts: string[], arriving: boolean): Promise<boolean> {
    const outcomes: ReportOutcome[] = [];
    for (const text of texts) outcomes.push(await this.importReport(name, path, text, arriving));
    if (outcomes.includes("unfinished")) {
      await this.leaveUnfinished(name);
      return false;
    }
    // A report the database refused is in no other place than its file: moved away, it would never
    // be tried again. Its stored neighbours are found as duplicates at the next run.
    const unstored = outcomes.filter((outcome) => outcome === "unstored").length;
    if (unstored > 0) await EscapedLog.w(`[doExecOne] ${name} stays in its folder: ${unstored} of its reports could not be stored`);
    return unstored === 0;
  }

  // One report of the file; its failures end this report only.
  private async importReport(name: string, path: string, text: string, arriving: boolean): Promise<ReportOutcome> {
    const read = await this.readReport(name, text);
    if (read.value === undefined) {
      if (read.notWellFormed && arriving) return "unfinished";
      await EscapedLog.w(`[doExecOne] Error in parsing ${name} : ${read.error}`);
      this._errors.push({ path, stage: "parsing", message: `(error in parsing) ${read.error}` });
      return "settled";
    }
    const { reportFile, reportRecords } = read.value;
    if (await isStoredReport(reportFile)) {
      await EscapedLog.i(`Skip duplicate report : ${name}`);
      return "settled";
    }
    const stored = await this.insertReport(reportFile, reportRecords);
    if (stored.error === undefined) return "settled";
    await EscapedLog.w(`[doExecOne] Error in inserting ${name} into database : ${stored.error}`);
    this._errors.push({ path, stage: "inserting", message: `(error in inserting to DB) ${stored.error}` });
    return "unstored";
  }

  // A file that reads as cut short (not well-formed, or an archive that ends too soon) and changed
  // just before it was read: tried again at the next run.
  private async leaveUnfinished(name: string): Promise<void> {
    await EscapedLog.i(`[doExecOne] ${name} stays in its folder: it is still being written`);
  }

  // The report's rows, or why it is broken: not well-formed, or past the bounds of one report.
  // Parsing and analysing a report at the bounds take seconds each, so a large one gives the page a
  // turn between.
  private async readReport(name: string, text: string): Promise<ReadReport> {
    const parsed = this.parseReport(text);
    if (parsed.value === undefined) return { error: parsed.error, notWellFormed: parsed.notWellFormed };
    if (text.length > BYTES_BETWEEN_TURNS) await yieldToPage();
    const analyzed = this.analyzeReport(name, parsed.value);
    const tooLong = tooLongText(analyzed);
    return tooLong === undefined ? { value: analyzed } : { error: tooLong };
  }

  private async moveToProcessed(name: string, path: string, reading: FileReading): Promise<void> {
    // A writer that went on meanwhile may have added reports that were not read. What one writes
    // between this look and the rename goes with the file; that takes a writer that paused through
    // the whole handling and went on in the last instant.
    if (!unchangedSince(reading, (await FileUtil.tryStatFile(path)).value)) {
      await EscapedLog.i(`[doExecOne] ${name} stays in its folder: it changed while it was handled`);
      return;
    }
    const target = FileUtil.combine(this._destDir, name);
    const moved = await FileUtil.moveFile(path, target);
    if (moved.value === undefined) {
      const failure = `${path} to ${target} : ${moved.error}`;
      await EscapedLog.w(`[doExecOne] Error in moving ${failure}`);
      const refused = FileUtil.isForbiddenPath(moved.error ?? "") ? { forbidden: true as const } : {};
      this._errors.push({ path, stage: "moving", message: `(error in moving) ${failure}`, ...refused });
      return;
    }
    // A name already taken there leaves the archived file as it was, and the log tells where this one
    // went. The host names the folder in its plain form, so only the names are compared.
    const kept = moved.value.endsWith(HostPath.separator + name) ? "" : ` as ${moved.value}`;
    await EscapedLog.i(`[doExecOne] ${name} processed${kept}`);
  }
}
