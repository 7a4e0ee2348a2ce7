// The summary page's import run: every monitored domain in turn, one file per step, stoppable between
// two files when the window closes.
import type { DomainConfig } from "../foundation/domain-config";
import { FileUtil } from "../foundation/file-util";
import { Log } from "../foundation/log";
import { Util } from "../foundation/util";
import { exclusiveImportRun, importRunActive } from "../report/import-run-guard";
import { ReportProcessor, type ProcessError, type ProcessState } from "../report/report-processor";

/** Which domain the run works on, and how far it has come with that domain's files. */
export type ShowProgress = (domain: string, state: ProcessState) => void;

/**
 * A domain whose reports did not all reach the database, or stay to be read again: its folder, the
 * database or a write failed.
 */
export interface ImportFailure {
  domain: string;
  reason: string;
  /** The domain's folder that the program may not use until the user picks it again. */
  refusedFolder?: string;
}

interface DomainRun {
  count: number;
  failure?: Omit<ImportFailure, "domain">;
}

// A move the host refused leaves every report of the folder to be read again at each start.
function runFailure(errors: readonly ProcessError[], processed: string): DomainRun["failure"] {
  const refusedMove = errors.find((error) => error.stage === "moving" && error.forbidden);
  if (refusedMove) return { reason: refusedMove.message, refusedFolder: processed };
  const inserting = errors.find((error) => error.stage === "inserting");
  return inserting && { reason: inserting.message };
}

// The poll of `abortImport` while a file is being handled.
const ABORT_POLL_MS = 20;

export class DmarcImport {
  private _abortRequested = false;
  private _processing = false;

  constructor(private readonly _showProgress: ShowProgress) {}

  /**
   * Imports the domains in the map's order, after any run of an earlier page has ended. A domain whose
   * import fails is logged and left for the next run; the others go on. Gives those domains, each
   * with the first failure that left reports out of the database.
   */
  async processDmarc(configOnDomain: Readonly<Record<string, DomainConfig>>): Promise<ImportFailure[]> {
    if (importRunActive()) await Log.i("[processDmarc] waits for the import under way to end");
    return exclusiveImportRun(async () => {
      await Log.i("[processDmarc] begins");
      let count = 0;
      const failures: ImportFailure[] = [];
      for (const [domain, { pathSource, pathProcessed }] of Object.entries(configOnDomain)) {
        if (pathSource == null || pathProcessed == null) continue;
        // Set again without a wait after the domain before, so that `abortImport` sees no gap.
        this._processing = true;
        try {
          const run = await this.importDomain(domain, pathSource, pathProcessed);
          count += run.count;
          if (run.failure !== undefined) failures.push({ domain, ...run.failure });
        } finally {
          this._processing = false;
        }
      }
      await Log.i(`[processDmarc] finished (${count} reports)`);
      return failures;
    });
  }

  /** Stops the run before its next file and returns once the file under way is done. */
  readonly abortImport = async (): Promise<void> => {
    this._abortRequested = true;
    while (this._processing) await Util.wait(ABORT_POLL_MS);
  };

  // The number of files handled, and why reports were left out or stay behind: a folder the program
  // may not use comes first, since picking it again is what mends it. A failed step ends the domain's
  // run there, uncounted.
  private async importDomain(domain: string, source: string, processed: string): Promise<DomainRun> {
    let count = 0;
    const processor = new ReportProcessor();
    try {
      let state = await processor.init(source, processed);
      this._showProgress(domain, state);
      while (!state.finished) {
        if (this._abortRequested) {
          await Log.i("[processDmarc] aborting!");
          break;
        }
        state = await processor.next();
        this._showProgress(domain, state);
        count += 1;
      }
    } catch (failure) {
      const reason = Util.errorInfo(failure);
      await Log.w(`[processDmarc] import of ${domain} failed: ${reason}`);
      return { count, failure: FileUtil.isForbiddenPath(reason) ? { reason, refusedFolder: source } : { reason } };
    }
    return { count, failure: runFailure(processor.errors, processed) };
  }
}
