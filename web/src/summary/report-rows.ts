// The rows of the last days, every domain, as the summary page last read them.
import { batch, createSignal, type Accessor } from "solid-js";

import { Log } from "../foundation/log";
import { Util } from "../foundation/util";
import { ReportProcessor } from "../report/report-processor";
import type { ReportRow } from "../report/rows";

export interface ReportRows {
  rows: Accessor<ReportRow[]>;
  /** Why the read last shown failed; nothing after a read that succeeded. */
  failure: Accessor<string | undefined>;
  /** Reads the rows again; a failed read keeps the rows held. */
  readData(): Promise<void>;
}

/** `days` gives the number of days to read; reads overlap freely, and the one started last wins. */
export function createReportRows(days: () => number): ReportRows {
  const [rows, setRows] = createSignal<ReportRow[]>([]);
  const [failure, setFailure] = createSignal<string>();
  let started = 0;
  let shown = 0;

  // An earlier read that ends after a later one must not put its older outcome back.
  const show = (ticket: number, outcome: () => void) => {
    if (ticket <= shown) return;
    shown = ticket;
    outcome();
  };

  async function readData(): Promise<void> {
    const ticket = ++started;
    const n = days();
    await Log.i("[readData] begins");
    try {
      const read = await ReportProcessor.readDB(n);
      show(ticket, () => batch(() => {
        setRows([...read]);
        setFailure(undefined);
      }));
    } catch (error) {
      const reason = Util.errorInfo(error);
      show(ticket, () => setFailure(reason));
      await Log.w(`[readData] error in reading from DB : ${reason}`);
    }
    await Log.i("[readData] finish");
  }

  return { rows, failure, readData };
}
