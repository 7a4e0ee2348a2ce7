// The page's host library against the real host services, through the headless host.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { HostApp, HostPath, HostWindow, invoke, listen } from "../src/host";
import { startHeadlessHost, type HeadlessHost } from "./headless-host";

describe("host library", () => {
  let host: HeadlessHost;
  beforeAll(() => {
    host = startHeadlessHost();
  });
  afterAll(() => host.dispose());

  it("answers the application's identity", async () => {
    expect(await HostApp.name()).toBe("vardeko");
    expect(await HostApp.version()).toBe("1.0.1");
  });

  it("fails with the host's refusal text unchanged", async () => {
    await expect(invoke("window|destroy")).rejects.toBe("Command window|destroy not allowed by ACL");
    await expect(
      host.invokeAs({ window: "main", webview: "main", url: "https://example.com/" }, "app|name"),
    ).rejects.toBe("Command app|name not allowed by ACL");
  });

  it("resolves resource paths inside the program's folder", async () => {
    expect(await HostPath.resourcePath("lang/../x.json")).toMatch(/\/lang\/_up_\/x\.json$/);
    expect(HostPath.separator).toBe("/");
  });

  it("delivers host events to page callbacks until unsubscribed", async () => {
    const received: unknown[] = [];
    const unlisten = await listen<unknown>("test://ping", (event) => received.push(event.payload));
    await invoke("event|emit", { event: "test://ping", payload: { n: 1 } });
    await unlisten();
    await invoke("event|emit", { event: "test://ping", payload: { n: 2 } });
    await HostApp.name(); // answers come in order: the events have arrived by now
    expect(received).toEqual([{ n: 1 }]);
  });

  it("hands the close request to the page while it listens", async () => {
    let requests = 0;
    const unlisten = await HostWindow.onCloseRequest(() => requests++);
    await HostWindow.close();
    await HostApp.name();
    expect(requests).toBe(1);
    await unlisten();
  });
});
