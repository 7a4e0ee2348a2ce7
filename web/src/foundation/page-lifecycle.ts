// What the page does once it is mounted, and how it lets its work finish when the window closes.
import { HostLog, HostWindow, type UnlistenFn } from "../host";
import { echoLogRecord } from "./log-echo";
import { Log } from "./log";
import type { ProcedureRegistry } from "./procedure-registry";
import { WindowUtil } from "./window-util";

const START_BANNER = "================ Application starts ================";
// The line feeds leave blank lines between runs in the log file.
const CLOSING_BANNER = "================ Application finishes ================\n\n\n";

/** Runs every abort procedure in turn, then lets the window close. */
async function closePage(registry: ProcedureRegistry, subscriptions: UnlistenFn[]): Promise<void> {
  if (registry.size > 0) {
    await Log.i(`abort ${registry.size} procedures:`);
    for (const abort of registry) await abort();
  }
  await Log.i(CLOSING_BANNER);
  // Sent, not awaited: the close below must find no registration, and the host keeps request order.
  for (const unsubscribe of subscriptions) void unsubscribe();
  await HostWindow.close();
}

/** Each step waits for the one before; a failed step ends the start there. */
export async function startPage(registry: ProcedureRegistry): Promise<void> {
  const subscriptions: UnlistenFn[] = [];
  subscriptions.push(await HostLog.subscribe(echoLogRecord));
  await Log.i(START_BANNER);
  await WindowUtil.setWindowTitle();
  subscriptions.push(await HostWindow.onCloseRequest(() => void closePage(registry, subscriptions)));
}
