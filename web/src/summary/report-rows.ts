// The rows of the last days, every domain, as the summary page last read them.
import { createSignal, type Accessor } from "solid-js";

import { Log } from "../foundation/log";
import { Util } from "../foundation/util";
import { ReportProcessor } from "../report/report-processor";
import type { ReportRow } from "../report/rows";

export interface ReportRows {
  rows: Accessor<ReportRow[]>;
  /** Reads the rows again; a failed read keeps the rows held. */
  readData(): Promise<void>;
}

/** `days` gives the number of days to read; reads overlap freely, and the one started last wins. */
export function createReportRows(days: () => number): ReportRows {
  const [rows, setRows] = createSignal<ReportRow[]>([]);
  let started = 0;
  let shown = 0;

  async function readData(): Promise<void> {
    const ticket = ++started;
    const n = days();
    await Log.i("[readData] begins");
    try {
      const read = await ReportProcessor.readDB(n);
      // An earlier read that ends after a later one must not put its older rows back.
      if (ticket > shown) {
        shown = ticket;
        setRows([...read]);
      }
    } catch (failure) {
      await Log.w(`[readData] error in reading from DB : ${Util.errorInfo(failure)}`);
    }
    await Log.i("[readData] finish");
  }

  return { rows, readData };
}
