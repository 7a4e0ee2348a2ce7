import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { HostApp, invoke } from "../host";
import { startPage } from "./page-lifecycle";
import type { ProcedureRegistry } from "./procedure-registry";

const START_BANNER = "================ Application starts ================";
const CLOSING_BANNER = "================ Application finishes ================\n\n\n";

describe("the page's start and close", () => {
  let host: HeadlessHost;
  let requests: Recording;
  beforeEach(() => {
    host = startHeadlessHost();
    requests = recordRequests(host.transport);
    // The echo of the host's lines would fill the test output.
    for (const method of ["log", "debug", "info", "warn", "error"] as const) {
      vi.spyOn(console, method).mockImplementation(() => {});
    }
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    await host.dispose();
  });

  const sent = () => requests.sent.map((r) => (r.name === "log|write" ? r.args.message : r.name));
  // The person closes the window; resolves with what the page sent from then on, once the host has ended.
  const closeWindow = async () => {
    requests.clear();
    host.control({ userClose: "main" });
    expect(await host.exited).toBe(0);
    return sent();
  };

  it("subscribes to the log, logs the banner, titles the window and takes the close request, in that order", async () => {
    await startPage(new Set());
    expect(sent()).toEqual([
      "event|listen",
      START_BANNER,
      "app|name",
      "app|version",
      "window|set_title",
      "event|listen",
    ]);
    expect(await invoke("window|title", { label: "main" })).toBe("vardeko 1.0.1");
  });

  it("echoes host log lines to the console without escape sequences", async () => {
    await startPage(new Set());
    await invoke("event|emit", { event: "log://log", payload: { level: 3, message: "\u001b[31mred\u001b[0m line" } });
    await vi.waitFor(() => expect(console.info).toHaveBeenCalledWith("red line"));
  });

  it("closes at once when no procedure is registered", async () => {
    await startPage(new Set());
    expect(await closeWindow()).toEqual([CLOSING_BANNER, "event|unlisten", "event|unlisten", "window|close"]);
  });

  it("lets every registered procedure finish, in order, before the window closes", async () => {
    const registry: ProcedureRegistry = new Set([
      async () => void (await HostApp.name()),
      async () => void (await HostApp.version()),
    ]);
    await startPage(registry);
    expect(await closeWindow()).toEqual([
      "abort 2 procedures:",
      "app|name",
      "app|version",
      CLOSING_BANNER,
      "event|unlisten",
      "event|unlisten",
      "window|close",
    ]);
  });

  it("passes over a procedure that fails, so that the window still closes", async () => {
    const registry: ProcedureRegistry = new Set([
      async () => {
        throw new RangeError("stuck");
      },
      async () => void (await HostApp.name()),
    ]);
    await startPage(registry);
    expect(await closeWindow()).toEqual([
      "abort 2 procedures:",
      "[closePage] abort procedure failed: [Error] RangeError (stuck)",
      "app|name",
      CLOSING_BANNER,
      "event|unlisten",
      "event|unlisten",
      "window|close",
    ]);
  });
});
