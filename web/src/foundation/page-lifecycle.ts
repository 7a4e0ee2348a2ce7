// What the page does once it is mounted, and how it lets its work finish when the window closes.
import { HostLog, HostWindow, type UnlistenFn } from "../host";
import { echoLogRecord } from "./log-echo";
import { Log } from "./log";
import type { AbortProcedure, ProcedureRegistry } from "./procedure-registry";
import { Util } from "./util";
import { WindowUtil } from "./window-util";

const START_BANNER = "================ Application starts ================";
// The line feeds leave blank lines between runs in the log file.
const CLOSING_BANNER = "================ Application finishes ================\n\n\n";

// Nothing on the way out may keep the window open: a log line that fails is dropped.
function logWhileClosing(line: Promise<void>): Promise<void> {
  return line.catch(() => undefined);
}

// A procedure that fails is logged and passed over.
async function runAbortProcedure(abort: AbortProcedure): Promise<void> {
  try {
    await abort();
  } catch (error) {
    await logWhileClosing(Log.w(`[closePage] abort procedure failed: ${Util.errorInfo(error)}`));
  }
}

/** Runs every abort procedure in turn, then lets the window close. */
async function closePage(registry: ProcedureRegistry, subscriptions: UnlistenFn[]): Promise<void> {
  if (registry.size > 0) {
    await logWhileClosing(Log.i(`abort ${registry.size} procedures:`));
    for (const abort of registry) await runAbortProcedure(abort);
  }
  await logWhileClosing(Log.i(CLOSING_BANNER));
  // Sent, not awaited: the close below must find no registration, and the host keeps request order.
  for (const unsubscribe of subscriptions) unsubscribe().catch(() => undefined);
  await HostWindow.close();
}

/** Each step waits for the one before; a failed step ends the start there. */
export async function startPage(registry: ProcedureRegistry): Promise<void> {
  const subscriptions: UnlistenFn[] = [];
  subscriptions.push(await HostLog.subscribe(echoLogRecord));
  await Log.i(START_BANNER);
  await WindowUtil.setWindowTitle();
  subscriptions.push(
    await HostWindow.onCloseRequest(() => {
      closePage(registry, subscriptions).catch((error) => console.error("[closePage]", error));
    }),
  );
}
